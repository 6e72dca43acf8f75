/*
 * Plays the control script to the client, then the optional flood, over the control socket. The
 * constructor starts next(), which waits each step's waitMs on a single-shot timer, writes and
 * records that step, and chains itself until the list is empty. flood() then hands a
 * ControlFloodStream to a FloodWriter that queues the whole flood. Incoming bytes are ignored.
 */
#include "ControlScriptHandler.h"

#include "ControlFloodStream.h"
#include "FloodWriter.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>

ControlScriptHandler::ControlScriptHandler(QTcpSocket *socket, int connection, Recorder &recorder,
                                           const InputChannelOptions &options)
    : ChannelHandler(socket, QStringLiteral("control"), connection, recorder)
    , m_steps(options.controlScript)
    , m_flood(options.controlFlood)
{
    next();
}

void ControlScriptHandler::next()
{
    if (m_steps.isEmpty()) {
        // A zero timer runs the flood from the event loop, after the constructor or the last
        // step's callback has returned.
        QTimer::singleShot(0, this, &ControlScriptHandler::flood);
        return;
    }
    QTimer::singleShot(m_steps.first().waitMs, this, [this] {
        const QByteArray bytes = m_steps.takeFirst().bytes;
        socket()->write(bytes);
        socket()->flush();
        record(QStringLiteral("sent"), {{QStringLiteral("hex"), QString::fromLatin1(bytes.toHex())}});
        next();
    });
}

void ControlScriptHandler::flood()
{
    if (m_flood.kind == InputChannelOptions::ControlFlood::None)
        return;
    auto stream = std::make_shared<ControlFloodStream>(m_flood.kind);
    const QString kind = m_flood.kind == InputChannelOptions::ControlFlood::Wheel ? QStringLiteral("wheel")
                                                                                  : QStringLiteral("random");
    const int messages = m_flood.messages;
    // The total is counted in qint64 and is a multiple of MessageBytes, and FloodWriter asks for
    // at most 65536 bytes at a time, itself a multiple of 8, so each request to the stream is a
    // whole number of messages.
    auto *writer = new FloodWriter(
        socket(), qint64(messages) * ControlFloodStream::MessageBytes, [stream](int bytes) { return stream->next(bytes); },
        [this, kind, messages] {
            record(QStringLiteral("flood"), {{QStringLiteral("kind"), kind}, {QStringLiteral("messages"), messages}});
        });
    writer->start();
}
