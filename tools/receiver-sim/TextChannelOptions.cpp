#include "TextChannelOptions.h"

bool TextChannelOptions::accepts(const QString &option)
{
    return option == QLatin1String("--text-port") || option == QLatin1String("--password-config")
        || option == QLatin1String("--password") || option == QLatin1String("--server-info");
}

bool TextChannelOptions::take(const QString &option, const QString &value)
{
    bool ok = true;
    if (option == QLatin1String("--text-port")) {
        const uint n = value.toUInt(&ok);
        ok = ok && n > 0 && n <= 65535;
        port = quint16(n);
    } else if (option == QLatin1String("--password-config")) {
        if (value == QLatin1String("answer")) {
            pollMode = PollMode::Answer;
        } else if (value == QLatin1String("silent")) {
            pollMode = PollMode::Silent;
        } else if (value.startsWith(QLatin1String("close:"))) {
            pollMode = PollMode::CloseAfter;
            closeAfter = value.mid(6).toInt(&ok);
            ok = ok && closeAfter >= 0;
        } else {
            ok = false;
        }
    } else if (option == QLatin1String("--password")) {
        password = value;
    } else if (option == QLatin1String("--server-info")) {
        serverInfo = value;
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
        "  --server-info JSON        the getserverinfo reply\n");
}
