/*
 * Holds the command-line settings of the control text channel. accepts tells whether an option
 * belongs here, take parses its value into the fields the handler reads, and help lists the
 * options. Each option writes only its own fields, so a repeated option overrides the earlier
 * value.
 */
#include "TextChannelOptions.h"

// Only the option names are matched here; checking the value is left to take.
bool TextChannelOptions::accepts(const QString &option)
{
    return option == QLatin1String("--text-port") || option == QLatin1String("--password-config")
        || option == QLatin1String("--password") || option == QLatin1String("--server-info")
        || option == QLatin1String("--pin-heartbeat") || option == QLatin1String("--password-check");
}

bool TextChannelOptions::take(const QString &option, const QString &value)
{
    // ok starts true, so an option that matches none of the branches changes nothing and reports
    // success.
    bool ok = true;
    if (option == QLatin1String("--text-port")) {
        const uint n = value.toUInt(&ok);
        // Port 0 and anything over 65535 are refused; for example, "70000" parses as a number but
        // fails this check.
        ok = ok && n > 0 && n <= 65535;
        port = quint16(n);
    } else if (option == QLatin1String("--password-config")) {
        if (value == QLatin1String("answer")) {
            pollMode = PollMode::Answer;
        } else if (value == QLatin1String("silent")) {
            pollMode = PollMode::Silent;
        } else if (value.startsWith(QLatin1String("close:"))) {
            pollMode = PollMode::CloseAfter;
            // The count starts after the six characters of "close:", so "close:3" gives 3, while
            // "close:" or "close:x" fails the conversion.
            closeAfter = value.mid(6).toInt(&ok);
            ok = ok && closeAfter >= 0;
        } else {
            ok = false;
        }
    } else if (option == QLatin1String("--password")) {
        password = value;
    } else if (option == QLatin1String("--password-check")) {
        // Any value other than the two words is refused. "silent" sets the flag and "answer"
        // clears it.
        ok = value == QLatin1String("answer") || value == QLatin1String("silent");
        passwordCheckSilent = value == QLatin1String("silent");
    } else if (option == QLatin1String("--server-info")) {
        serverInfo = value;
    } else if (option == QLatin1String("--pin-heartbeat")) {
        if (value == QLatin1String("answer")) {
            // -1 answers every heartbeat and 0 answers none, which is how the handler's check
            // reads these values.
            heartbeatAnswers = -1;
        } else if (value == QLatin1String("silent")) {
            heartbeatAnswers = 0;
        } else if (value.startsWith(QLatin1String("silent-after:"))) {
            // Thirteen characters skip "silent-after:", so "silent-after:5" answers five
            // heartbeats and then stays silent.
            heartbeatAnswers = value.mid(13).toInt(&ok);
            ok = ok && heartbeatAnswers >= 0;
        } else {
            ok = false;
        }
    }
    return ok;
}

QString TextChannelOptions::help()
{
    return QStringLiteral(
        "Control text channel:\n"
        "  --text-port N             listener (8121)\n"
        "  --password-config MODE    GETPASSWORDCONFIG: answer (default), silent, or\n"
        "                            close:N (answer N polls, then close)\n"
        "  --password DIGITS         the only password CHECKPASSWORD accepts (any)\n"
        "  --password-check MODE     CHECKPASSWORD: answer (default) or silent\n"
        "  --server-info JSON        the getserverinfo reply\n"
        "  --pin-heartbeat MODE      PinCodeHeartBeat: answer (default), silent, or\n"
        "                            silent-after:N (answer N, then stay silent)\n");
}
