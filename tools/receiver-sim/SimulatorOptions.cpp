/*
 * Reads the command line into the options. Flags without a value are handled first; every other
 * option takes the next argument and is handed to the discovery, text channel or input group, or
 * parsed here. A bad or unknown option stops parsing with a message in error, and --help stops it
 * with error empty. usage joins this list with each group's help.
 */
#include "SimulatorOptions.h"

namespace {

// Rejects non-numbers and values above max, e.g. "70000" against 65535; out is set only on
// success.
bool takeNumber(const QString &text, quint32 max, quint32 *out)
{
    bool ok = false;
    const qulonglong n = text.toULongLong(&ok);
    if (!ok || n > max)
        return false;
    *out = quint32(n);
    return true;
}

bool takePort(const QString &text, quint16 *out)
{
    quint32 n = 0;
    // Port 0 is refused, so a listener port is always a fixed one from 1 to 65535.
    if (!takeNumber(text, 65535, &n) || n == 0)
        return false;
    *out = quint16(n);
    return true;
}

} // namespace

bool SimulatorOptions::parse(const QStringList &arguments, QString *error)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString option = arguments.at(i);
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            // False with an empty error tells the caller that help was asked for, not that parsing
            // failed.
            error->clear();
            return false;
        }
        if (option == QLatin1String("--show")) {
            video.show = true;
            continue;
        }
        if (option == QLatin1String("--malformed-replies")) {
            discovery.malformedReplies = true;
            continue;
        }
        if (option == QLatin1String("--no-mouse-port")) {
            sendMousePort = false;
            continue;
        }
        // A lone last option fails here, e.g. "--bind" with nothing after it.
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(option);
            return false;
        }
        const QString value = arguments.at(++i);
        bool ok = true;
        // The groups' accepts checks come before the port options, so a name one of them accepts
        // never reaches those. --data-port, --control-port and --mouse-port are numbers for the
        // SETUP reply, not listeners, so they take any 32-bit value including 0. A negative
        // --fault-connections applies faults to every session connection.
        if (option == QLatin1String("--bind"))
            ok = bindAddress.setAddress(value);
        else if (option == QLatin1String("--record"))
            recordPath = value;
        else if (DiscoveryOptions::accepts(option))
            ok = discovery.take(option, value);
        else if (TextChannelOptions::accepts(option))
            ok = textChannel.take(option, value);
        else if (InputChannelOptions::accepts(option))
            ok = input.take(option, value);
        else if (option == QLatin1String("--session-port"))
            ok = takePort(value, &sessionPort);
        else if (option == QLatin1String("--video-port"))
            ok = takePort(value, &videoPort);
        else if (option == QLatin1String("--heartbeat-port"))
            ok = takePort(value, &heartbeatPort);
        else if (option == QLatin1String("--control-channel-port"))
            ok = takePort(value, &controlChannelPort);
        else if (option == QLatin1String("--command-port"))
            ok = takePort(value, &commandPort);
        else if (option == QLatin1String("--data-port"))
            ok = takeNumber(value, 0xFFFFFFFFu, &dataPort);
        else if (option == QLatin1String("--control-port"))
            ok = takeNumber(value, 0xFFFFFFFFu, &controlPort);
        else if (option == QLatin1String("--mouse-port"))
            ok = takeNumber(value, 0xFFFFFFFFu, &mousePort);
        else if (option == QLatin1String("--sample-points"))
            ok = video.setSamplePoints(value);
        else if (option == QLatin1String("--video-stall"))
            ok = video.setStall(value);
        else if (option == QLatin1String("--fault-connections"))
            faultConnections = value.toInt(&ok);
        else if (option == QLatin1String("--fault")) {
            // faults.add fills error itself, so a failure returns here rather than through the
            // bad-value message.
            if (!faults.add(value, error))
                return false;
        } else {
            *error = QStringLiteral("unknown option %1").arg(option);
            return false;
        }
        // One message covers every failed value, e.g. "bad value for --session-port: 0".
        if (!ok) {
            *error = QStringLiteral("bad value for %1: %2").arg(option, value);
            return false;
        }
    }
    // Checked after every argument is read, so --bind may appear anywhere.
    if (bindAddress.isNull()) {
        *error = QStringLiteral("--bind ADDR is required");
        return false;
    }
    return true;
}

QString SimulatorOptions::usage()
{
    // The defaults in parentheses are written out in this text, not read from the option fields.
    return QStringLiteral(
               "Usage: castwell-receiver-sim --bind ADDR [options]\n"
               "  --record FILE             JSON lines of everything seen\n"
               "  --data-port N             \"dataPort\" in the audio SETUP reply (51070)\n"
               "  --control-port N          \"controlPort\" in that reply (51080)\n"
               "  --mouse-port N            \"mousePort\" in that reply (51050)\n"
               "  --no-mouse-port           leave \"mousePort\" out\n"
               "  --session-port N          session listener (51040)\n"
               "  --video-port N            video listener (51030)\n"
               "  --heartbeat-port N        heartbeat listener (51060)\n"
               "  --control-channel-port N  control input listener (52020)\n"
               "  --command-port N          command listener (52030)\n"
               "  --sample-points X,Y;...   record the decoded colour there for every picture\n"
               "  --show                    show the picture (or a line a second without a display)\n"
               "  --video-stall MS[@AFTER]  after AFTER ms of video (1000) do not read the video\n"
               "                            socket for MS ms, so TCP backs up; then read again\n"
               "  --fault NAME[=N]          repeatable, see below\n"
               "  --fault-connections N     faults only on the first N session connections\n")
        + SessionFaults::help() + DiscoveryOptions::help() + TextChannelOptions::help()
        + InputChannelOptions::help();
}
