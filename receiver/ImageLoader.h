#pragma once

#include "KThread.h"

#include <QByteArray>
#include <QString>

class QUdpSocket;

// Pulls the receiver's screen for the preview: asks for a capture five times
// a second and hands on every picture that comes back whole, as the bytes
// of a JPEG file, from its worker thread.
class ImageLoader : public KThread
{
    Q_OBJECT
public:
    static constexpr quint16 Port = 48689;
    static constexpr quint32 RequestIntervalMs = 200;
    static constexpr int ReceiveBufferBytes = 300 * 1024;
    // Longest wait for a datagram, so that a stop is noticed soon.
    static constexpr int StopCheckMs = 50;

    explicit ImageLoader(const QString &ip);
    // Stops a loader that is still running.
    ~ImageLoader() override;

    void requestScreenCapture(QUdpSocket *socket);
    void handleFragment(const QByteArray &datagram);

signals:
    void imageLoadSuccess(QByteArray image);
    void imageLoadFailed();

protected:
    void run() override;

private:
    QString ip;
};
