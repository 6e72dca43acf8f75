#pragma once

#include "DiscoveryOptions.h"
#include "PreviewPictures.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

class NameFlood;
class Recorder;

// Answers discovery probes: records every datagram that reaches the
// discovery port and replies to each probe with one text per configured
// receiver, sent from the simulator's bind address. With a preview size it
// also answers screen-capture requests with a picture, from the port itself;
// with a name flood it floods the last address that probed.
class DiscoveryResponder : public QObject
{
    Q_OBJECT
public:
    DiscoveryResponder(const DiscoveryOptions &options, Recorder &recorder, QObject *parent = nullptr);

    // Broadcasts reach only a socket bound to the any-address, so that is
    // where discovery listens, except on loopback; the preview alone listens
    // on the bind address.
    bool start(const QHostAddress &bindAddress, QString *error);

private:
    void onReadyRead();
    void reply(const QHostAddress &to, quint16 port);
    void sendPicture(const QHostAddress &to, quint16 port);
    void send(const QByteArray &bytes, const QHostAddress &to, quint16 port, const QString &event, const QString &name);

    DiscoveryOptions m_options;
    Recorder &m_recorder;
    QUdpSocket m_listener;
    QUdpSocket m_sender;
    PreviewPictures m_pictures;
    NameFlood *m_flood = nullptr;
};
