#pragma once

#include "BackgroundDecode.h"
#include "KThread.h"
#include "PreviewDecoder.h"

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include <atomic>

class QUdpSocket;

// Pulls the receiver's screen for the preview: asks for a capture five times
// a second and hands on the pictures that come back whole, decoded at the
// size the window shows them on a thread that a stop leaves behind, so that
// no picture holds up the closing of the preview. One picture at a time is
// being decoded or on its way to the window: until the window has taken it,
// newer pictures are dropped undecoded, so a receiver can neither queue work
// for the GUI thread nor keep a decode going faster than the window shows.
class ImageLoader : public KThread
{
    Q_OBJECT
public:
    static constexpr quint16 Port = 48689;
    static constexpr quint32 RequestIntervalMs = 200;
    static constexpr int ReceiveBufferBytes = 300 * 1024;
    // Longest wait for a datagram, so that a stop is noticed soon.
    static constexpr int StopCheckMs = 50;
    // How soon a decoded picture is handed on.
    static constexpr int DecodeCheckMs = 10;
    // The windowed preview's picture area, until the window tells its own.
    static constexpr int DefaultPictureWidth = 960;
    static constexpr int DefaultPictureHeight = 540;

    explicit ImageLoader(const QString &ip);
    // Stops a loader that is still running.
    ~ImageLoader() override;

    void requestScreenCapture(QUdpSocket *socket);
    // A picture the fragment completes goes to be decoded, unless one is
    // being decoded or on its way to the window.
    void handleFragment(const QByteArray &datagram);
    // Hands on the picture being decoded once it is ready, waiting up to
    // waitMs for it; a refused one is logged.
    void deliverDecoded(int waitMs);

    // From the GUI thread: the size of the label that shows the pictures.
    void setPictureSize(const QSize &size);
    // From the GUI thread: the picture handed on last has been taken, so
    // the next one may be decoded.
    void pictureTaken();

signals:
    void imageLoadSuccess(QImage image);
    void imageLoadFailed();

protected:
    void run() override;

private:
    QSize pictureSize() const;

    QString ip;
    PreviewDecoder decoder;
    BackgroundDecode decoding;
    mutable QMutex sizeMutex;
    QSize labelSize{DefaultPictureWidth, DefaultPictureHeight};
    std::atomic<bool> pictureInFlight{false};
};
