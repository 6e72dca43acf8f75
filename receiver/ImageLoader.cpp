#include "ImageLoader.h"

#include "Clock.h"
#include "CommandPacket.h"
#include "FragmentHeader.h"
#include "PictureAssembler.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <algorithm>
#include <optional>

ImageLoader::ImageLoader(const QString &ip)
    : ip(ip)
{
}

ImageLoader::~ImageLoader()
{
    stop();
}

void ImageLoader::run()
{
    QUdpSocket socket;
    // Connected, the socket takes datagrams from the receiver's port only.
    socket.connectToHost(QHostAddress(ip), Port, QIODevice::ReadWrite);
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    std::optional<quint32> lastRequest;
    while (isWorking()) {
        // A receiver that sends faster than pictures are decoded must not
        // hold the loop here past a stop.
        while (isWorking() && socket.hasPendingDatagrams()) {
            QByteArray datagram(int(std::max<qint64>(socket.pendingDatagramSize(), 0)), '\0');
            const qint64 read = socket.readDatagram(datagram.data(), datagram.size());
            if (read < 0)
                break;
            datagram.truncate(int(read));
            handleFragment(datagram);
        }
        deliverDecoded(0);
        if (!lastRequest || quint32(tickCountMs() - *lastRequest) >= RequestIntervalMs) {
            requestScreenCapture(&socket);
            lastRequest = tickCountMs();
        }
        // Waiting for the next datagram instead of polling keeps a core free
        // and still handles a fragment as soon as it arrives; a picture
        // being decoded is looked for more often.
        const quint32 sinceRequest = quint32(tickCountMs() - *lastRequest);
        const int untilRequest = sinceRequest >= RequestIntervalMs ? 0 : int(RequestIntervalMs - sinceRequest);
        socket.waitForReadyRead(std::min(untilRequest, decoding.isBusy() ? DecodeCheckMs : StopCheckMs));
    }
}

void ImageLoader::requestScreenCapture(QUdpSocket *socket)
{
    // A connected UDP socket sends with write(); writeDatagram may refuse.
    socket->write(CommandPacket::screenCaptureRequest().bytes());
    socket->flush();
}

void ImageLoader::handleFragment(const QByteArray &datagram)
{
    const std::optional<FragmentHeader> header = FragmentHeader::parse(datagram);
    if (!header)
        return;
    const std::optional<QByteArray> picture
        = PictureAssembler::shared().take(*header, datagram.mid(FragmentHeader::Size, header->payloadLength));
    if (!picture || pictureInFlight || decoding.isBusy())
        return;
    // Dropped when decodes that earlier loaders left behind are still
    // running.
    decoding.start(*picture, pictureSize());
}

void ImageLoader::deliverDecoded(int waitMs)
{
    const std::optional<PreviewDecoder::Result> result = decoding.take(waitMs);
    if (!result)
        return;
    decoder.report(*result);
    if (result->image.isNull())
        return;
    // Set before the signal goes: the window may take the picture at once.
    pictureInFlight = true;
    emit imageLoadSuccess(result->image);
}

void ImageLoader::setPictureSize(const QSize &size)
{
    QMutexLocker lock(&sizeMutex);
    labelSize = size;
}

void ImageLoader::pictureTaken()
{
    pictureInFlight = false;
}

QSize ImageLoader::pictureSize() const
{
    QMutexLocker lock(&sizeMutex);
    return labelSize;
}
