/*
 * Runs the built client, waits until its log shows a screen line, ends it with SIGTERM and expects
 * a normal exit with code 0. It then checks the log's opening banner, the expected lines, the CR
 * LF endings, and that the log's folder is closed to group and others.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

class StartupTest : public QObject
{
    Q_OBJECT

    QString logPath() const
    {
        return QDir::homePath() + QStringLiteral("/.local/share/BrivanoClient/BrivanoClient.txt");
    }

    QByteArray logText() const
    {
        QFile f(logPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void startsLogsAndEndsCleanlyOnSigterm()
    {
        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(testenv::binary(QStringLiteral("BrivanoClient")), QStringList());
        QVERIFY(client.waitForStarted(5000));
        // Polls the log for up to 10000 ms, since the client writes it while it starts.
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("SM_CYSCREEN: "), 10000);
        ::kill(pid_t(client.processId()), SIGTERM);
        QVERIFY(client.waitForFinished(20000));
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);

        const QByteArray text = logText();
        const QList<QByteArray> lines = text.split('\n');
        QVERIFY(lines.size() > 10);
        QVERIFY(lines[0].startsWith("INFO  "));
        // Splitting at LF leaves each line's CR at its end, so the banner of 72 asterisks is
        // followed by a space and a CR.
        QVERIFY(lines[0].endsWith(" " + QByteArray(72, '*') + " \r"));
        QVERIFY(lines[1].endsWith(" BrivanoClient Start \r"));
        for (const char *expected : {"ALL URL is: ", "SM_CXVIRTUALSCREEN:  ", "SM_CXSCREEN:  ", "INFO  ", "NetWorkDetail: "})
            QVERIFY2(text.contains(expected), expected);
        // Lines are CR LF terminated throughout.
        QCOMPARE(text.count("\r\n"), text.count('\n'));

        const QFileInfo folder(QFileInfo(logPath()).path());
        // Neither group nor others may read or write the folder.
        QCOMPARE(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                         | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
