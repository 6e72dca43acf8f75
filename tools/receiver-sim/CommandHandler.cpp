/*
 * Command-port channel that ignores what the client sends and only writes. It sends a flood if a
 * byte count is set, the mirror command after a delay if text is set, or both.
 */
#include "CommandHandler.h"

#include "FloodWriter.h"
#include "InputChannelOptions.h"

#include <QTcpSocket>
#include <QTimer>

CommandHandler::CommandHandler(QTcpSocket *socket, int connection, Recorder &recorder,
                               const InputChannelOptions &options)
    : ChannelHandler(socket, QStringLiteral("command"), connection, recorder)
{
    if (options.commandFloodBytes > 0)
        flood(options.commandFloodBytes);
    if (options.mirrorCommand.isEmpty())
        return;
    const QString text = options.mirrorCommand;
    // The timer is tied to this handler, so if the connection goes first the command is never
    // sent.
    QTimer::singleShot(options.mirrorCommandAfterMs, this, [this, text] {
        this->socket()->write(text.toUtf8());
        record(QStringLiteral("sent"), {{QStringLiteral("text"), text}});
    });
}

void CommandHandler::flood(qint64 bytes)
{
    // Text with the control characters a log must not take as they are
    // (escape sequences, carriage return, bell, tab), but no newline.
    static const QByteArray pattern("FLOOD \x1b[2J\r\x07\t");
    auto *writer = new FloodWriter(
        socket(), bytes,
        [](int size) {
            QByteArray chunk;
            chunk.reserve(size + pattern.size());
            // Repeats the 13-byte pattern and cuts the result to size, so a 30-byte chunk ends
            // partway through the third copy.
            while (chunk.size() < size)
                chunk += pattern;
            chunk.truncate(size);
            return chunk;
        },
        [this, bytes] { record(QStringLiteral("flood"), {{QStringLiteral("bytes"), double(bytes)}}); });
    // Starting from the event loop lets the constructor and begin finish before the first write.
    QTimer::singleShot(0, writer, &FloodWriter::start);
}
