#pragma once

#include "AacEldDecoder.h"
#include "ToneAnalyser.h"

#include <QHostAddress>
#include <QObject>

#include <vector>

class QUdpSocket;
class Recorder;

// The receiver's audio port: takes the client's datagrams, checks their
// 12-byte header and sequence, decodes the AAC-ELD payload and records, per
// datagram, its figures and, per block of decoded sound, the dominant
// frequency.
class AudioReceiver : public QObject
{
    Q_OBJECT
public:
    AudioReceiver(Recorder &recorder, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);

private:
    void onReadyRead();
    void received(const QByteArray &datagram);

    Recorder &m_recorder;
    QUdpSocket *m_socket;
    AacEldDecoder m_decoder;
    ToneAnalyser m_analyser;
    std::vector<float> m_pending;
    int m_lastSequence = -1;
    qint64 m_datagrams = 0;
};
