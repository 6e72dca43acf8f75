/*
 * Command-line front end that casts the display with the engine alone. It parses and checks the
 * options, builds a CastTool, starts it and runs the event loop until a timer, a signal or a
 * capture failure ends it. Usage errors exit with 2 before the engine is touched. An engine that
 * does not start exits with 1, and so does a run whose screen could not be captured. After a
 * successful start every path goes through stop, so "stopped" is printed on the way out.
 */
#include "CastTool.h"

#include "DebugOutputDestination.h"
#include "LogHub.h"
#include "QuitOnSignal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Same data folder (settings.ini, Kestro.ini) as the client.
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Casts this display to a receiver with the engine alone."));
    parser.addHelpOption();
    const QCommandLineOption receiver(QStringLiteral("receiver"), QStringLiteral("Receiver IPv4 address."),
                                      QStringLiteral("addr"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QStringLiteral("Stop after N seconds."),
                                     QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption window(QStringLiteral("window"), QStringLiteral("Cast this X window instead of the desktop."),
                                    QStringLiteral("xid"));
    const QCommandLineOption heartbeat(QStringLiteral("heartbeat"), QStringLiteral("Also run the heartbeat."));
    const QCommandLineOption limit(QStringLiteral("reconnect-limit"), QStringLiteral("Reconnects before event 4."),
                                   QStringLiteral("n"), QStringLiteral("4"));
    const QCommandLineOption verbose(QStringLiteral("verbose"), QStringLiteral("Engine log on standard error."));
    parser.addOptions({receiver, seconds, window, heartbeat, limit, verbose});
    parser.process(app);

    CastTool::Options options;
    const QString address = parser.value(receiver);
    QHostAddress parsed;
    // Only a literal IPv4 address passes. A host name, an IPv6 address or an empty value (when
    // --receiver is absent) is refused.
    if (!parsed.setAddress(address) || parsed.protocol() != QAbstractSocket::IPv4Protocol) {
        std::fprintf(stderr, "castwell-cast: --receiver needs an IPv4 address\n");
        return 2;
    }
    bool ok = true;
    options.receiver = address.toLatin1();
    // "0", the default, means no time limit; a negative count is refused.
    options.seconds = parser.value(seconds).toInt(&ok);
    if (!ok || options.seconds < 0) {
        std::fprintf(stderr, "castwell-cast: --seconds needs a number\n");
        return 2;
    }
    if (parser.isSet(window)) {
        // Base 0 takes the C prefixes, so both "0x3a00007" and "60817415" parse; 0 itself is
        // refused.
        options.window = WindowHandle(parser.value(window).toUInt(&ok, 0));
        if (!ok || options.window == 0) {
            std::fprintf(stderr, "castwell-cast: --window needs an X window id\n");
            return 2;
        }
    }
    options.heartbeat = parser.isSet(heartbeat);
    options.reconnectLimit = parser.value(limit).toInt(&ok);
    if (!ok || options.reconnectLimit < 0) {
        std::fprintf(stderr, "castwell-cast: --reconnect-limit needs a number\n");
        return 2;
    }
    // Trace level sends every engine log line through the debug output to standard error.
    if (parser.isSet(verbose)) {
        auto &hub = QsLogging::LogHub::instance();
        hub.setLoggingLevel(QsLogging::TraceLevel);
        hub.addDestination(QsLogging::DestinationPtr(new QsLogging::DebugOutputDestination));
    }

    QuitOnSignal quitOnSignal;
    CastTool tool(options);
    if (!tool.start()) {
        std::fprintf(stderr, "castwell-cast: the engine did not start\n");
        return 1;
    }
    // This quit arrives through the event loop, as does the one posted on a capture failure, so
    // both end exec the same way.
    if (options.seconds > 0)
        QTimer::singleShot(options.seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    tool.stop();
    // Waits up to 2000 ms for the log hub to write out what it still holds before the process
    // exits.
    QsLogging::LogHub::instance().flush(2000);
    // A capture failure still lets start succeed, so the exit status for that case is decided
    // here.
    return tool.captureFailed() ? 1 : 0;
}
