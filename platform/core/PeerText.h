#pragma once

#include <QByteArray>
#include <QDebug>
#include <QString>

// Bytes a peer sent, as one value of a log line: at most MaxBytes of them,
// as UTF-8 in double quotes with control and other unprintable characters
// escaped, followed by the whole size when there was more. A peer can then
// neither flood the log nor forge or garble its lines.
class PeerText
{
public:
    static constexpr int MaxBytes = 256;

    explicit PeerText(const QByteArray &bytes);

    // The value as it appears in the line.
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// Writes the value as it is (quoted and escaped already).
QDebug operator<<(QDebug debug, const PeerText &peer);
