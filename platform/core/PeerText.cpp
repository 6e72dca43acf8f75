#include "PeerText.h"

#include <QChar>
#include <QVector>

namespace {

bool isContinuationByte(char c) { return (quint8(c) & 0xC0) == 0x80; }

// The first MaxBytes, not cutting a UTF-8 sequence in two.
QByteArray head(const QByteArray &bytes)
{
    if (bytes.size() <= PeerText::MaxBytes)
        return bytes;
    int end = PeerText::MaxBytes;
    for (int back = 0; back < 3 && end > 0 && isContinuationByte(bytes.at(end)); ++back)
        --end;
    return bytes.left(end);
}

void appendEscaped(QString &out, uint c)
{
    switch (c) {
    case '"': out += QLatin1String("\\\""); return;
    case '\\': out += QLatin1String("\\\\"); return;
    case '\n': out += QLatin1String("\\n"); return;
    case '\r': out += QLatin1String("\\r"); return;
    case '\t': out += QLatin1String("\\t"); return;
    default: break;
    }
    // Line and paragraph separators count as printable but break lines.
    if (QChar::isPrint(c) && c != 0x2028 && c != 0x2029) {
        out += QString::fromUcs4(&c, 1);
        return;
    }
    if (c < 0x100)
        out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    else
        out += QStringLiteral("\\u%1").arg(c, 4, 16, QLatin1Char('0'));
}

} // namespace

PeerText::PeerText(const QByteArray &bytes)
{
    const QByteArray shown = head(bytes);
    m_text = QStringLiteral("\"");
    for (uint c : QString::fromUtf8(shown).toUcs4())
        appendEscaped(m_text, c);
    m_text += QLatin1Char('"');
    if (shown.size() < bytes.size())
        m_text += QStringLiteral("... (%1 bytes)").arg(bytes.size());
}

QDebug operator<<(QDebug debug, const PeerText &peer)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << peer.text();
    return debug;
}
