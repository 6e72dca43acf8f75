/*
 * Checks two things. The first is PeerText's quoted, escaped and shortened form of received bytes,
 * both as text and when streamed into QDebug. The second is that a control or status worker
 * flooded by the receiver simulator still stops within 1.5 s. Each flood row starts the simulator
 * with its flood option, installs a log capture, starts the matching worker and waits until the
 * worker is visibly handling the flood. It then times the worker's destruction and checks every
 * captured log line for length and control characters.
 */
#include "LogCapture.h"
#include "PeerText.h"
#include "ReceiverSimulator.h"
#include "ServiceControl.h"
#include "TestEnvironment.h"
#include "XEventWindow.h"
#include "desktop_control.h"
#include "desktop_status_monitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

// Reports no input service, so the control worker injects into the display rather than forwarding,
// which the flood test watches through the window.
struct NoInputService : ServiceControl
{
    bool isRunning(const QString &) override { return false; }
};

} // namespace

// The receiver's input channels flooded by the simulator: the worker of the
// channel must still stop at once, and what it logs of the flood stays
// short and free of control characters.
class ControlFloodTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<XEventWindow> window;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        window = std::make_unique<XEventWindow>();
        QVERIFY(window->isValid());
    }

    void peerText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("logged");
        // Logged text is wrapped in double quotes, and plain printable bytes pass through
        // unchanged.
        QTest::newRow("command") << QByteArray("STOP_MIRROR") << "\"STOP_MIRROR\"";
        // Line feed, carriage return and tab become \n, \r and \t, and other control bytes become
        // a \x escape with two hex digits.
        QTest::newRow("line ends and terminal escapes")
            << QByteArray("A\nB\r\x1b[2J\x07\t") << "\"A\\nB\\r\\x1b[2J\\x07\\t\"";
        // Quotes and backslashes inside the text are escaped, so the quoted form cannot be closed
        // early.
        QTest::newRow("quotes and backslashes") << QByteArray("say \"hi\" \\") << "\"say \\\"hi\\\" \\\\\"";
        QTest::newRow("DEL, C1 and a line separator")
            << QByteArray("\x7f\xc2\x85\xe2\x80\xa8") << "\"\\x7f\\x85\\u2028\"";
        // Printable non-ASCII characters stay as they are.
        QTest::newRow("UTF-8 kept") << QByteArray("\xe4\xb8\xad") << QString::fromUtf8("\"\xe4\xb8\xad\"");
        // Longer input is cut to PeerText::MaxBytes, closed with the quote and followed by the
        // full byte count. In the next row, 258 bytes are MaxBytes - 1 'a', two for the accented
        // letter and one 'b', so MaxBytes is 256, and the letter, which would straddle byte 256,
        // is dropped whole.
        QTest::newRow("long") << QByteArray(300, 'a')
                              << QStringLiteral("\"%1\"... (300 bytes)").arg(QString(PeerText::MaxBytes, 'a'));
        // A character across the cut is left out whole.
        QTest::newRow("cut before a character")
            << QByteArray(PeerText::MaxBytes - 1, 'a') + "\xc3\xa9" + "b"
            << QStringLiteral("\"%1\"... (258 bytes)").arg(QString(PeerText::MaxBytes - 1, 'a'));
    }

    void peerText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, logged);
        QCOMPARE(PeerText(bytes).text(), logged);
        QString line;
        // QDebug puts a space after each item, which gives the doubled space after the colon and
        // the space at the end. The PeerText item appears exactly as its text(), without QDebug
        // adding its own quotes.
        QDebug(&line) << "Receive command: " << PeerText(bytes) << "after";
        QCOMPARE(line, QStringLiteral("Receive command:  %1 after ").arg(logged));
    }

    void flood_data()
    {
        QTest::addColumn<QStringList>("simulator");
        QTest::addColumn<QString>("channel");
        // 0xFFFF steps were 13,650 clicks a message: 1000 of them held the
        // stop for over 50 s.
        QTest::newRow("control wheel") << QStringList{"--control-flood", "wheel:1000"} << "control";
        // Far more messages than the worker handles in the time allowed.
        QTest::newRow("control random") << QStringList{"--control-flood", "random:1000000"} << "control";
        // 10 MB without a newline were 10 MB of log.
        QTest::newRow("command text") << QStringList{"--command-flood", "10000000"} << "command";
    }

    void flood()
    {
        QFETCH(QStringList, simulator);
        QFETCH(QString, channel);
        // Installed before the worker starts, so every line the worker logs during the flood is
        // captured.
        const QSharedPointer<LogCapture> log = LogCapture::install();
        window->reset();
        ReceiverSimulator sim;
        QVERIFY2(sim.start(simulator), qPrintable(sim.output()));

        // Both kinds of worker are held as a QThread, so the single reset below stops either one;
        // destroying it is what is timed.
        std::unique_ptr<QThread> worker;
        if (channel == QLatin1String("control"))
            worker = std::make_unique<desktop_control>(sim.bindAddress(), std::make_shared<NoInputService>());
        else
            worker = std::make_unique<desktop_status_monitor>(sim.bindAddress());
        // The simulator must record the worker's connection on that channel before the flood is
        // checked.
        QVERIFY(sim.waitForRecords(channel, QStringLiteral("connect")));
        // The worker is busy with the flood.
        if (channel == QLatin1String("control"))
            QVERIFY(QTest::qWaitFor([&] { return !window->collect(50, 500).isEmpty(); }, 10000));
        else
            QVERIFY(QTest::qWaitFor([&] { return !log->matching(QStringLiteral("Receive command")).isEmpty(); }, 10000));

        // The clock starts just before destruction while the flood is still running, so the worker
        // must break off within 1500 ms.
        QElapsedTimer stopping;
        stopping.start();
        worker.reset();
        QVERIFY2(stopping.elapsed() < 1500, qPrintable(QString::number(stopping.elapsed())));

        // Matches any C0 control character or DEL. No captured line may contain one or reach 600
        // characters, whatever the channel.
        const QRegularExpression raw(QStringLiteral("[\\x00-\\x1f\\x7f]"));
        for (const QString &line : log->matching(QString())) {
            QVERIFY2(line.size() < 600, qPrintable(line.left(100)));
            QVERIFY2(!raw.match(line).hasMatch(), qPrintable(line.left(100)));
        }
        if (channel == QLatin1String("command")) {
            // The list is not empty, since the wait above saw at least one such line. The first
            // line must show the flood text's escape, carriage return, bell and tab as \x1b, \r,
            // \x07 and \t.
            const QStringList commands = log->matching(QStringLiteral("Receive command"));
            QVERIFY(commands.first().contains(QLatin1String("\"FLOOD \\x1b[2J\\r\\x07\\tFLOOD")));
        }
    }
};

QTEST_GUILESS_MAIN(ControlFloodTest)
#include "tst_control_flood.moc"
