/*
 * Detects the receiver's mirror commands in successive reads by carrying the tail of each read
 * into the next.
 */
#include "MirrorCommandScanner.h"

namespace {
const QString Interrupt = QStringLiteral("INTERRUPT_MIRROR");
const QString Stop = QStringLiteral("STOP_MIRROR");
} // namespace

QByteArray MirrorCommandScanner::commandBytes(const QByteArray &bytes)
{
    return bytes.left(int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

QString MirrorCommandScanner::commandText(const QByteArray &bytes)
{
    return QString::fromUtf8(commandBytes(bytes));
}

bool MirrorCommandScanner::take(const QString &text)
{
    const QString joined = m_carry + text;
    // The carry is one character shorter than INTERRUPT_MIRROR, the longer command, so any command
    // split across two reads is joined again.
    m_carry = joined.right(Interrupt.size() - 1);
    return joined.contains(Interrupt) || joined.contains(Stop);
}
