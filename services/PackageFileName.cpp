/*
 * Derives the package file name from the offered version by filtering it one character at a time.
 */
#include "PackageFileName.h"

#include <QString>

namespace {

bool isVersionCharacter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '.' || u == '+'
        || u == '~' || u == '-';
}

} // namespace

QString packageFileName(const QString &offeredVersion)
{
    QString version;
    for (const QChar c : offeredVersion) {
        // The limit counts only kept characters; the trailing-dot trim can only shorten the result
        // further.
        if (version.size() == MaxVersionChars)
            break;
        if (!isVersionCharacter(c))
            continue;
        // For "..1..2.", both leading dots and the second dot of the middle run are dropped,
        // giving "1.2.", and the trim below makes it "1.2".
        if (c == QLatin1Char('.') && (version.isEmpty() || version.endsWith(QLatin1Char('.'))))
            continue;
        version.append(c);
    }
    while (version.endsWith(QLatin1Char('.')))
        version.chop(1);
    if (version.isEmpty())
        version = QStringLiteral("unknown");
    return QStringLiteral("castwell_") + version + QStringLiteral("_amd64.deb");
}
