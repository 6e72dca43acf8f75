#pragma once

#include "ChannelHandler.h"

#include <QByteArray>

#include <memory>

class ChannelServer;
class H264Decoder;
class VideoMonitor;
class VideoOptions;

// The receiver's video port: splits the stream into its 128-byte headers and
// payloads, decodes configuration (256) and frame (257) payloads and records
// every packet with what the decoder made of it.
class VideoHandler : public ChannelHandler
{
    Q_OBJECT
public:
    // monitor may be null (no --show).
    VideoHandler(QTcpSocket *socket, int connection, Recorder &recorder, const VideoOptions &options,
                 VideoMonitor *monitor);
    ~VideoHandler() override;

    // The listener for the video port; with --show also the monitor (a child
    // of parent) that all its connections report to.
    static ChannelServer *createServer(Recorder &recorder, const VideoOptions &options, QObject *parent);

    static constexpr int HeaderBytes = 128;
    // Far above any frame the client can send (its encoder writes into 1 MiB);
    // a larger length is garbage and ends the connection.
    static constexpr quint32 MaxPayloadBytes = 16u * 1024u * 1024u;

protected:
    void received(const QByteArray &bytes) override;
    QJsonObject closingFields() const override;

private:
    struct Header {
        quint32 length = 0;
        quint16 type = 0;
        quint64 timestamp = 0;
        QByteArray raw;
    };

    void scheduleStall();
    bool takeHeader();
    void handlePacket(const QByteArray &payload);
    void violation(const QString &reason, bool drop);

    const VideoOptions &m_options;
    VideoMonitor *m_monitor;
    std::unique_ptr<H264Decoder> m_decoder;
    QByteArray m_pending;
    Header m_header;
    bool m_haveHeader = false;
    bool m_dropped = false;
    bool m_stallScheduled = false;
    int m_packets = 0;
    int m_pictures = 0;
    int m_decodeErrors = 0;
    int m_violations = 0;
};
