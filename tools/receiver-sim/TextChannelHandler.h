#pragma once

#include "ChannelHandler.h"
#include "TextChannelOptions.h"

#include <QStringList>

// The control text channel: splits the stream into CR LF lines, groups them
// into messages by their command word, records each and answers the polls,
// the password check and the server-information request.
class TextChannelHandler : public ChannelHandler
{
public:
    TextChannelHandler(QTcpSocket *socket, int connection, Recorder &recorder, const TextChannelOptions &options);

protected:
    void received(const QByteArray &bytes) override;

private:
    // Lines after the command line that belong to its message.
    static int argumentLines(const QString &command);
    void handle(const QString &command, const QStringList &arguments, const QByteArray &raw);
    void answerPoll();
    void reply(const QByteArray &bytes);

    const TextChannelOptions &m_options;
    QByteArray m_buffer;
    int m_polls = 0;
    int m_heartbeats = 0;
};
