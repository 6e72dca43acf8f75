#pragma once

#include <QList>
#include <QSize>
#include <QString>

// The receivers the simulator announces on the discovery port. Discovery is
// off unless a receiver is named or a name flood is asked for, so a
// simulator started for its other channels never answers a broadcast from
// the real network.
class DiscoveryOptions
{
public:
    struct Receiver
    {
        QString name;
        QString flags;
    };

    static bool accepts(const QString &option);
    // Flags are taken as written, so a test can send ones that do not parse.
    // False when the value is bad.
    bool take(const QString &option, const QString &value);
    static QString help();

    bool enabled() const { return !receivers.isEmpty() || nameFloodLength > 0; }
    bool previewEnabled() const { return !previewSize.isEmpty() || !previewDeclaredSize.isEmpty(); }

    QList<Receiver> receivers;
    quint16 port = 48689;
    // Sends a set of broken replies ahead of the good ones.
    bool malformedReplies = false;
    // Screen pictures sent for each capture request on the same port; none
    // while empty.
    QSize previewSize;
    // Pictures whose header claims this size over a few hundred bytes.
    QSize previewDeclaredSize;
    int previewFragmentBytes = 1400;
    // Progressive pictures padded with empty scans to this many; plain
    // baseline ones while 0.
    int previewScans = 0;
    // Unsolicited replies with fresh names of this length, this many a
    // second, once a probe came in; none while the length is 0.
    int nameFloodLength = 0;
    int nameFloodPerSecond = 0;
};
