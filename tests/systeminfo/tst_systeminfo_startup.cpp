/*
 * Starts the client binary as its own process, with its system bus pointed at a private
 * dbus-daemon where a FakeNetworkManager serves one activated Wi-Fi device. It waits until the
 * client's log file holds both the screen metrics and the wireless line, then sends SIGTERM and
 * requires a normal exit with code 0. It then reads the log line by line and checks three things:
 * the display driver line, the six DEBUG lines from the version line onward in a fixed order, and
 * the wireless line after the network report. Expected texts come from the same PlatformWindow
 * calls made in this process, so they match whichever host runs the test.
 */
#include "FakeNetworkManager.h"
#include "PlatformWindow.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QtTest>

#include <csignal>

// The real client's start-up log: the system information after the display
// driver probe, and the connected wireless network after the network report,
// with NetworkManager played by the test on the client's system bus.
class SystemInfoStartupTest : public QObject
{
    Q_OBJECT

    PrivateBus bus;
    FakeNetworkManager manager;

    static QByteArray logText()
    {
        // The file is read again on each call, so the polling wait below sees lines the client
        // appends later; if the file is not there yet, open fails and the result is empty.
        QFile f(QDir::homePath() + QStringLiteral("/.local/share/BrivanoClient/BrivanoClient.txt"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // A Debug line of one string item.
    static QByteArray debugLine(const QString &item)
    {
        // Builds the expected end of a log line: a space, the item in double quotes with CR and LF
        // written as the escapes \r and \n, a space, then a carriage return. That CR stays on each
        // line because the log is split on LF only. For example, the item a<LF>b gives  "a\nb"
        // followed by CR.
        return " \"" + item.toUtf8().replace('\r', "\\r").replace('\n', "\\n") + "\" \r";
    }

private slots:
    void logsSystemInformation()
    {
        if (!PrivateBus::isInstalled())
            QSKIP("dbus-daemon is not installed");
        QVERIFY2(bus.start(), qPrintable(bus.failure()));
        // The fake service gets its own named connection, "nm", to the private bus; the client
        // process reaches the same bus through DBUS_SYSTEM_BUS_ADDRESS below.
        QVERIFY(QDBusConnection::connectToBus(bus.address(), QStringLiteral("nm")).isConnected());
        QVERIFY(manager.publish(QDBusConnection(QStringLiteral("nm"))));
        const QString accessPoint = QStringLiteral("/org/freedesktop/NetworkManager/AccessPoint/7");
        // A device of type 2 in state 100 on access point 7, which has SSID Lab and strength 73;
        // the 73 is what the wait below looks for in the log.
        manager.setNetwork({{QStringLiteral("/org/freedesktop/NetworkManager/Devices/3"), 2, 100, accessPoint}},
                           {{accessPoint, "Lab", "0A:1B:2C:3D:4E:5F", 73}});

        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        client.setProcessEnvironment(env);
        // Only stderr is passed through to the test's output; stdout stays in the QProcess and is
        // never read.
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start(testenv::binary(QStringLiteral("BrivanoClient")), QStringList());
        QVERIFY(client.waitForStarted(5000));
        // Polled for up to 15 s until both needles are present, so every line checked below has
        // been written before the client is stopped.
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains("SM_CYSCREEN: ") && logText().contains("signal: 73 IP: "), 15000);
        ::kill(pid_t(client.processId()), SIGTERM);
        // The fake NetworkManager answers from this thread: the client's
        // last bus calls need the event loop running while it ends.
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), QProcess::NotRunning, 20000);
        // With SIGTERM's default action QProcess would report CrashExit, so a NormalExit with code
        // 0 requires the client to catch the signal and shut down by itself.
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QCOMPARE(client.exitCode(), 0);

        const QList<QByteArray> lines = logText().split('\n');
        // Returns the index of the first line that contains needle, or -1; later matches of the
        // same text are ignored.
        const auto at = [&lines](const QByteArray &needle) {
            for (int i = 0; i < lines.size(); ++i) {
                if (lines[i].contains(needle))
                    return i;
            }
            return -1;
        };
        const int version = at("\"BrivanoClient:1.3.0.827  50\"");
        // Greater than 0 rather than not -1, because the line before it is read next.
        QVERIFY(version > 0);
        QVERIFY2(lines[version - 1].contains("Virtual Display driver"), lines[version - 1].constData());
        // Indexes version to version + 5 must all exist before mid takes six lines.
        QVERIFY(lines.size() > version + 5);
        const QList<QByteArray> six = lines.mid(version, 6);
        for (const QByteArray &line : six)
            QVERIFY2(line.startsWith("DEBUG "), line.constData());
        QVERIFY(six[0].endsWith(debugLine(PlatformWindow::getVersionText())));
        QVERIFY2(six[1].endsWith(debugLine(QSysInfo::prettyProductName())), six[1].constData());
        QVERIFY2(six[2].endsWith(debugLine(PlatformWindow::getCpuInfo())), six[2].constData());
        const QRegularExpression memory(
            QStringLiteral(" \"Physical Memory: \\d+MB Total, \\d+MB Free "
                           "\\(NOTE: 2 or 4 gigs max is normal for 32bit programs\\)\" \r$"));
        QVERIFY2(memory.match(QString::fromUtf8(six[3])).hasMatch(), six[3].constData());
        QVERIFY2(six[4].endsWith(debugLine(PlatformWindow::getAdaptersText())), six[4].constData());
        const QString aero = QStringLiteral("Aero is Disabled (Aero is always on for windows 8 and above)");
        QVERIFY2(six[5].endsWith(debugLine(aero)), six[5].constData());

        const int report = at(" NetWorkDetail: ");
        const int wlan = at("\"ssid: Lab bssid: ");
        // The network report must come after the six system lines, and the wireless line after the
        // report.
        QVERIFY(report > version + 5);
        QVERIFY(wlan > report);
        QVERIFY(lines[wlan].startsWith("DEBUG "));
        // The IP part comes from pickLocalIPv4 in this process, which runs on the same host as the
        // client.
        const QString wlanText = "ssid: Lab bssid: 0A:1B:2C:3D:4E:5F signal: 73 IP: " + PlatformWindow::pickLocalIPv4();
        QVERIFY2(lines[wlan].endsWith(debugLine(wlanText)), lines[wlan].constData());
    }
};

QTEST_GUILESS_MAIN(SystemInfoStartupTest)
#include "tst_systeminfo_startup.moc"
