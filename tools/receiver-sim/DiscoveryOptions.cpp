/*
 * Parses the discovery and preview command-line options into DiscoveryOptions fields. accepts()
 * tells a caller whether an option belongs here. take() applies one option with its value and
 * reports whether the value was valid. help() gives the usage text with the name-flood options
 * appended. Receiver names, --flags and --receivers build the receivers list in command-line
 * order, so --flags acts on the receiver added last by the options before it.
 */
#include "DiscoveryOptions.h"

#include "NameFlood.h"

namespace {
const QString DefaultFlags = QStringLiteral("0");
} // namespace

bool DiscoveryOptions::accepts(const QString &option)
{
    return option == QLatin1String("--receiver-name") || option == QLatin1String("--flags")
        || option == QLatin1String("--receivers") || option == QLatin1String("--discovery-port")
        || option == QLatin1String("--preview") || option == QLatin1String("--preview-fragment")
        || option == QLatin1String("--preview-declared") || option == QLatin1String("--preview-scans")
        || option == QLatin1String("--name-flood");
}

bool DiscoveryOptions::take(const QString &option, const QString &value)
{
    bool ok = true;
    if (option == QLatin1String("--receiver-name")) {
        receivers.append({value, DefaultFlags});
    } else if (option == QLatin1String("--flags")) {
        // --flags with no receiver yet creates "Receiver 1" to hold the flags, so "--flags 40
        // --receiver-name A" gives Receiver 1 with flags 40 and A with flags 0.
        if (receivers.isEmpty())
            receivers.append({QStringLiteral("Receiver 1"), DefaultFlags});
        receivers.last().flags = value;
    } else if (option == QLatin1String("--receivers")) {
        const int count = value.toInt(&ok);
        ok = ok && count > 0;
        // Names continue from the list's size: with one receiver already listed, --receivers 2
        // adds Receiver 2 and Receiver 3. A zero, negative or non-numeric count appends nothing
        // and fails.
        for (int i = 1; ok && i <= count; ++i)
            receivers.append({QStringLiteral("Receiver %1").arg(receivers.size() + 1), DefaultFlags});
    } else if (option == QLatin1String("--discovery-port")) {
        const uint n = value.toUInt(&ok);
        ok = ok && n > 0 && n <= 65535;
        port = quint16(n);
    } else if (option == QLatin1String("--preview")) {
        const QStringList size = value.split(QLatin1Char('x'));
        bool heightOk = false;
        // The value must be two numbers joined by a single x. "640x480" passes, "640x480x2" fails
        // the count check, and "640" leaves the height unparsed. Both sides must be 1 to 8192.
        previewSize = QSize(size.value(0).toInt(&ok), size.value(1).toInt(&heightOk));
        ok = ok && heightOk && size.size() == 2 && previewSize.width() > 0 && previewSize.width() <= 8192
            && previewSize.height() > 0 && previewSize.height() <= 8192;
    } else if (option == QLatin1String("--name-flood")) {
        // NameFlood::parse fills both flood fields and decides on its own whether the value is
        // valid.
        ok = NameFlood::parse(value, &nameFloodLength, &nameFloodPerSecond);
    } else if (option == QLatin1String("--preview-fragment")) {
        previewFragmentBytes = value.toInt(&ok);
        ok = ok && previewFragmentBytes > 0 && previewFragmentBytes <= 65000;
    } else if (option == QLatin1String("--preview-scans")) {
        // 500 KB of scans a picture at most.
        previewScans = value.toInt(&ok);
        // By the help text each padding scan is 10 bytes, so the limit of 50000 scans comes to
        // 500000 bytes.
        ok = ok && previewScans > 0 && previewScans <= 50000;
    } else if (option == QLatin1String("--preview-declared")) {
        // A JPEG frame header holds each side in 16 bits.
        const QStringList size = value.split(QLatin1Char('x'));
        bool heightOk = false;
        previewDeclaredSize = QSize(size.value(0).toInt(&ok), size.value(1).toInt(&heightOk));
        // The check is the same as for --preview, but each side may go up to 65535.
        ok = ok && heightOk && size.size() == 2 && previewDeclaredSize.width() > 0
            && previewDeclaredSize.width() <= 65535 && previewDeclaredSize.height() > 0
            && previewDeclaredSize.height() <= 65535;
    }
    // An option that matches no branch changes nothing and returns true.
    return ok;
}

QString DiscoveryOptions::help()
{
    return QStringLiteral(
        "Discovery (off unless a receiver is named):\n"
        "  --receiver-name NAME      announce a receiver; repeatable, one reply each\n"
        "  --flags HEX               flags of the receiver named last (0)\n"
        "  --receivers N             announce N more receivers \"Receiver K\"\n"
        "  --malformed-replies       send broken replies ahead of the good ones\n"
        "  --discovery-port N        discovery port (48689)\n"
        "  --preview WxH             answer screen-capture requests on that port with\n"
        "                            a WxH JPEG picture in fragments\n"
        "  --preview-fragment N      picture bytes per fragment (1400)\n"
        "  --preview-declared WxH    answer screen-capture requests with a JPEG of a few\n"
        "                            hundred bytes whose frame header declares WxH,\n"
        "                            in three fragments or more\n"
        "  --preview-scans N         make the pictures progressive JPEGs of N scans,\n"
        "                            padded with empty ones of 10 bytes each\n")
        + NameFlood::help();
}
