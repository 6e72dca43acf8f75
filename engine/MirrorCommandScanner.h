#pragma once

#include <QByteArray>
#include <QString>

// Looks for the receiver's INTERRUPT_MIRROR and STOP_MIRROR in the text of
// the command channel, read by read; a command split across reads counts.
class MirrorCommandScanner
{
public:
    // The bytes of one read that count: those before the first NUL.
    static QByteArray commandBytes(const QByteArray &bytes);
    // The text of one read: its command bytes as UTF-8.
    static QString commandText(const QByteArray &bytes);

    // Takes the text of the next read; true when a command ends in it.
    bool take(const QString &text);

private:
    // The end of the previous read, too short to hold a whole command.
    QString m_carry;
};
