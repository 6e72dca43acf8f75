// The feedback form: its sizes, what one upload posts to the log service,
// and what the user sees on success, on failure and with a field left empty.
#include "DataFolder.h"
#include "DialogConfirm.h"
#include "DialogFreedBack.h"
#include "DialogSendLogFail.h"
#include "FakeNetAdapters.h"
#include "FeedbackUpload.h"
#include "PlatformWindow.h"
#include "Settings.h"
#include "UploadEndpoint.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// initTestCase writes this as the whole log, and the upload tests expect the file part to start
// with it.
const QByteArray FirstLogLine = "INFO  2026-12-16 10:00:00.000 BrivanoClient Start\r\n";

QString logPath()
{
    return dataFolderPath() + QStringLiteral("/BrivanoClient.txt");
}

bool writeLog(const QByteArray &content)
{
    QFile log(logPath());
    // WriteOnly truncates the file. The result is true only if the file opened and every byte was
    // written.
    return log.open(QIODevice::WriteOnly) && log.write(content) == content.size();
}

QByteArray readLog()
{
    QFile log(logPath());
    // A missing or unreadable log gives an empty array.
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// Where the desktop was asked to open a folder.
class FolderOpener : public QObject
{
    Q_OBJECT
public:
    // initTestCase registers this object as the handler for file URLs, so every folder-open
    // request lands here, in order.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by name through setUrlHandler, so it must stay a slot with this
    // signature.
    void open(const QUrl &url) { opened.append(url); }
};

void setUploadHost(const QString &host)
{
    // The temporary QSettings is destroyed at the end of the statement, which writes the value out
    // before the form is built.
    QSettings(settingsFilePath(), QSettings::IniFormat).setValue(QStringLiteral("Feedback/UploadHost"), host);
}

template <typename T>
T *visibleTopLevel()
{
    // Hidden instances are skipped, so a dialog hidden earlier in the run is not found again. The
    // result is the first match, or nullptr.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *typed = qobject_cast<T *>(widget); typed && typed->isVisible())
            return typed;
    }
    return nullptr;
}

// Answers the form's modal messages from inside their own event loop and
// keeps their texts.
class MessageCloser : public QObject
{
public:
    MessageCloser()
    {
        // The timer keeps firing inside a modal dialog's own event loop, so each poll, every 20
        // ms, can read the message and click confirm, letting the modal call return.
        connect(&timer, &QTimer::timeout, this, [this] {
            if (DialogConfirm *shown = visibleTopLevel<DialogConfirm>()) {
                // This relies on DialogConfirm having children named label_message and
                // btn_confirm.
                texts.append(shown->findChild<QLabel *>(QStringLiteral("label_message"))->text());
                shown->findChild<QPushButton *>(QStringLiteral("btn_confirm"))->click();
            }
        });
        timer.start(20);
    }
    QStringList texts;

private:
    QTimer timer;
};

void fill(DialogFreedBack &form, const QString &problem, const QString &enterprise, const QString &contact)
{
    // The form's three fields are found by object name and filled in order: problem, enterprise,
    // contact.
    form.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_problem"))->setPlainText(problem);
    form.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_enterprise"))->setPlainText(enterprise);
    form.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_contact"))->setPlainText(contact);
}

QString problemText(DialogFreedBack &form)
{
    return form.findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit_problem"))->toPlainText();
}

} // namespace

class TestFeedback : public QObject
{
    Q_OBJECT

    FolderOpener opener;

    static void submit(DialogFreedBack &form)
    {
        form.findChild<QPushButton *>(QStringLiteral("btn_send_log"))->click();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ensureDataFolder());
        auto *english = new QTranslator(this);
        // With English loaded, the message texts compare as "Upload success", "Send failed" and
        // "Content is empty".
        QVERIFY(english->load(QStringLiteral(":/res/res/en.qm")));
        QCoreApplication::installTranslator(english);
        // Requests to open file URLs go to opener rather than the desktop, so the log-folder
        // button can be checked.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        NetAdapter wifi;
        wifi.name = QStringLiteral("wlan0");
        wifi.description = QStringLiteral("Wireless");
        wifi.type = NetAdapter::TypeWireless;
        wifi.ipv4Addresses = QStringList{QStringLiteral("10.1.2.3")};
        wifi.mac = QByteArray::fromHex("a0b1c2d3e4f5");
        PlatformWindow::Sources sources = PlatformWindow::systemSources();
        sources.adapters = std::make_shared<const FakeNetAdapters>(QVector<NetAdapter>{wifi});
        // The fake adapter list replaces only the adapters. The other sources stay the system's.
        PlatformWindow::setSources(sources);
        QVERIFY(writeLog(FirstLogLine));
    }

    void sizes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("form");
        QTest::addColumn<QList<int>>("formFonts");
        QTest::addColumn<QSize>("failure");
        QTest::addColumn<QList<int>>("failureFonts");
        QTest::newRow("1920") << 1920 << QSize(480, 655) << QList<int>{18, 16} << QSize(350, 100)
                              << QList<int>{13, 15};
        QTest::newRow("2560") << 2560 << QSize(640, 873) << QList<int>{24, 21} << QSize(460, 131)
                              << QList<int>{17, 19};
        // Widths below 1920 give the 1920 values. The 2560 form values are the 1920 ones times
        // 2560/1920, truncated: 655 × 4/3 = 873.3 → 873.
        QTest::newRow("small") << 800 << QSize(480, 655) << QList<int>{18, 16} << QSize(350, 100)
                               << QList<int>{13, 15};
    }

    void sizes()
    {
        QFETCH(int, width);
        const DialogFreedBack::Metrics form = DialogFreedBack::metricsFor(width);
        // QTEST compares with the named column of the current row.
        QTEST(form.size, "form");
        QTEST((QList<int>{form.titlePixels, form.bodyPixels}), "formFonts");
        const DialogSendLogFail::Metrics failure = DialogSendLogFail::metricsFor(width);
        QTEST(failure.size, "failure");
        QTEST((QList<int>{failure.buttonPixels, failure.messagePixels}), "failureFonts");
    }

    void uploadPostsTheFormAndClearsTheTexts()
    {
        // The service answers exactly "true", which the form takes as success.
        UploadEndpoint service("true");
        setUploadHost(service.hostAndPort());
        DialogFreedBack form;
        form.show();
        fill(form, QStringLiteral("Picture freezes"), QStringLiteral("Castwell Ltd"), QStringLiteral("+86 10 1234"));
        MessageCloser messages;
        submit(form);
        // QTRY keeps the event loop running for up to 10 s, so the upload and the message closer
        // both make progress.
        QTRY_COMPARE_WITH_TIMEOUT(messages.texts, QStringList{QStringLiteral("Upload success")}, 10000);
        QVERIFY(!form.isVisible());
        QVERIFY(problemText(form).isEmpty());

        QCOMPARE(service.requests.size(), 1);
        const UploadEndpoint::Request &request = service.requests.first();
        QCOMPARE(request.requestLine, QByteArray("POST /TavlorRestfulServices/MVuploadLogFile.json HTTP/1.1"));
        const QList<UploadEndpoint::Part> &parts = request.parts;
        // One log file part followed by the twelve named fields.
        QCOMPARE(parts.size(), 13);
        const QString file = QStringLiteral("A0B1C2D3E4F5_%1.txt").arg(QDate::currentDate().toString("yyyyMMdd"));
        QCOMPARE(parts.at(0).disposition, "form-data; name=\"file\"; filename=\"" + file.toUtf8() + '"');
        QVERIFY(parts.at(0).body.startsWith(FirstLogLine));
        const QList<QByteArray> names{"cpu", "memory", "pc_info", "mac", "ip", "user", "os_info",
                                      "brivanoshare_version", "brivanoshare_mac", "user_description",
                                      "user_enterprise", "user_telephone"};
        for (int i = 0; i < names.size(); ++i) {
            // Part i+1 carries names[i] and has only a Content-Disposition header.
            QCOMPARE(parts.at(i + 1).disposition, "form-data; name=\"" + names.at(i) + '"');
            QCOMPARE(parts.at(i + 1).headerNames, QList<QByteArray>{"Content-Disposition"});
        }
        // Part 4 is "mac", 5 is "ip", 8 is "brivanoshare_version", 9 is "brivanoshare_mac" and 12
        // is "user_telephone".
        QCOMPARE(parts.at(4).body, QByteArray("A0B1C2D3E4F5"));
        QCOMPARE(parts.at(5).body, QByteArray("10.1.2.3"));
        QCOMPARE(parts.at(8).body, QByteArray("1.3.0.827"));
        QCOMPARE(parts.at(9).body, QByteArray("null "));
        QCOMPARE(parts.at(12).body, QByteArray("+86 10 1234"));
    }

    // The logger appends all through a cast (a heartbeat a second, here much
    // faster) while a slow service takes the upload in: the form must still
    // arrive whole, with the log as it was when the upload began.
    void logGrowingDuringTheUploadArrivesWhole()
    {
        const QByteArray heartBeat = "DEBUG 2026-12-16 10:00:01.000 HeartBeat\r\n";
        QByteArray initial = FirstLogLine;
        // More than 4 MiB of heartbeats makes the slow service need well over a hundred 32 KiB
        // ticks, so the appending overlaps the upload.
        while (initial.size() < 4 * 1024 * 1024)
            initial += heartBeat;
        QVERIFY(writeLog(initial));
        // A second handle on the same file, opened for append, adds a heartbeat every 2 ms once
        // the timer starts.
        QFile appender(logPath());
        QVERIFY(appender.open(QIODevice::WriteOnly | QIODevice::Append));
        QTimer appending;
        connect(&appending, &QTimer::timeout, this, [&] {
            appender.write(heartBeat);
            appender.flush();
        });

        UploadEndpoint service("true");
        service.setSlowRead(32 * 1024, 10);
        setUploadHost(service.hostAndPort());
        DialogFreedBack form;
        form.show();
        fill(form, QStringLiteral("Sound drops"), QStringLiteral("Castwell Ltd"), QStringLiteral("+86 10 1234"));
        MessageCloser messages;
        appending.start(2);
        submit(form);
        // The longer timeout allows for the slow read.
        QTRY_COMPARE_WITH_TIMEOUT(messages.texts, QStringList{QStringLiteral("Upload success")}, 60000);
        appending.stop();
        appender.close();

        QCOMPARE(service.requests.size(), 1);
        const QList<UploadEndpoint::Part> &parts = service.requests.first().parts;
        QCOMPARE(parts.size(), 13);
        const QByteArray sent = parts.at(0).body;
        const QByteArray now = readLog();
        // Together, these three checks show the sent log is a whole prefix of the file taken at
        // some point: nothing from the start is missing, and later lines were left out.
        QVERIFY(sent.startsWith(initial));
        QVERIFY2(now.size() > sent.size(), "the log grew during the upload");
        QVERIFY(now.startsWith(sent));
        QCOMPARE(parts.at(11).body, QByteArray("Castwell Ltd"));
        QCOMPARE(parts.at(12).disposition, QByteArray("form-data; name=\"user_telephone\""));
        QCOMPARE(parts.at(12).body, QByteArray("+86 10 1234"));
        // The one-line log is restored for the tests that follow.
        QVERIFY(writeLog(FirstLogLine));
    }

    // A log that outgrew its rotation is cut to its newest lines.
    void oversizedLogSendsItsNewestPart()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("BrivanoClient.txt"));
        QFile log(path);
        QVERIFY(log.open(QIODevice::WriteOnly));
        // The file holds MaxLogBytes + 13 bytes. Keeping the last MaxLogBytes drops 13 'o's, so
        // one 'o' still comes right before "newest line\r\n".
        log.write(QByteArray(FeedbackUpload::MaxLogBytes, 'o'));
        log.write("newest line\r\n");
        log.close();
        const QByteArray snapshot = FeedbackUpload::logSnapshot(path);
        QCOMPARE(snapshot.size(), int(FeedbackUpload::MaxLogBytes));
        QVERIFY(snapshot.startsWith('o'));
        QVERIFY(snapshot.endsWith("onewest line\r\n"));
        // A missing file gives an empty snapshot.
        QVERIFY(FeedbackUpload::logSnapshot(folder.filePath(QStringLiteral("missing.txt"))).isEmpty());
    }

    void anyOtherAnswerOffersRetryAndTheLogFolder()
    {
        // A trailing newline, a change of case or "false" each count as failure. Only "true"
        // succeeds.
        for (const QByteArray &answer : {QByteArray("true\n"), QByteArray("TRUE"), QByteArray("false")}) {
            UploadEndpoint service(answer);
            setUploadHost(service.hostAndPort());
            DialogFreedBack form;
            form.show();
            fill(form, QStringLiteral("p"), QStringLiteral("e"), QStringLiteral("c"));
            submit(form);
            QTRY_VERIFY(visibleTopLevel<DialogSendLogFail>());
            QVERIFY(!form.isVisible());
            DialogSendLogFail *failure = visibleTopLevel<DialogSendLogFail>();
            QCOMPARE(failure->findChild<QLabel *>(QStringLiteral("label_message"))->text(), QStringLiteral("Send failed"));
            failure->findChild<QPushButton *>(QStringLiteral("btn_retry"))->click();
            // Retry hides the failure dialog and shows the form again with its texts kept.
            QVERIFY(form.isVisible());
            QCOMPARE(problemText(form), QStringLiteral("p"));
            QVERIFY(!failure->isVisible());

            // Cleared so only this iteration's folder-open request is compared.
            opener.opened.clear();
            submit(form);
            QTRY_VERIFY(visibleTopLevel<DialogSendLogFail>());
            visibleTopLevel<DialogSendLogFail>()->findChild<QPushButton *>(QStringLiteral("btn_save_log_local"))->click();
            QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(dataFolderPath())});
            // Both submissions of this iteration reached the service.
            QCOMPARE(service.requests.size(), 2);
        }
    }

    // An answer that does not end is a failed upload, found in its first
    // kilobytes, not after the client has taken it all in.
    void endlessAnswerFailsWithoutReadingIt()
    {
        // The fixed answer is not used, because endless mode answers instead.
        UploadEndpoint service("");
        service.setEndlessAnswer();
        setUploadHost(service.hostAndPort());
        DialogFreedBack form;
        form.show();
        fill(form, QStringLiteral("p"), QStringLiteral("e"), QStringLiteral("c"));
        submit(form);
        QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<DialogSendLogFail>(), 10000);
        // Far below the 256 MiB the service would send. The message prints the count if the check
        // fails.
        QVERIFY2(service.answerBytesSent() < (qint64(16) << 20), qPrintable(QString::number(service.answerBytesSent())));
        // Hidden so later lookups by visibleTopLevel do not find it.
        visibleTopLevel<DialogSendLogFail>()->hide();
    }

    void noServiceConfiguredFailsClearly()
    {
        // A host value that includes path and query characters must still end in the failure
        // dialog.
        setUploadHost(QStringLiteral("log.example/../other?x"));
        DialogFreedBack form;
        form.show();
        fill(form, QStringLiteral("p"), QStringLiteral("e"), QStringLiteral("c"));
        submit(form);
        QTRY_VERIFY(visibleTopLevel<DialogSendLogFail>());
        visibleTopLevel<DialogSendLogFail>()->hide();
    }

    void emptyFieldSendsNothing()
    {
        UploadEndpoint service("true");
        setUploadHost(service.hostAndPort());
        DialogFreedBack form;
        form.show();
        // A problem of only a space, together with an empty enterprise, must give "Content is
        // empty".
        fill(form, QStringLiteral(" "), QString(), QStringLiteral("c"));
        MessageCloser messages;
        submit(form);
        // A plain QCOMPARE is enough: the message is modal, so the closer has already answered it
        // by the time submit returns.
        QCOMPARE(messages.texts, QStringList{QStringLiteral("Content is empty")});
        QVERIFY(form.isVisible());
        // Gives any request that was sent anyway time to reach the service.
        QTest::qWait(300);
        QVERIFY(service.requests.isEmpty());
    }

    void escapeNeverClosesEither()
    {
        DialogFreedBack form;
        form.show();
        // Escape must leave both the form and the failure dialog open.
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());
        DialogSendLogFail failure;
        failure.show();
        QTest::keyClick(&failure, Qt::Key_Escape);
        QVERIFY(failure.isVisible());
    }
};

// QTEST_MAIN creates a QApplication, which these widgets need.
QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
