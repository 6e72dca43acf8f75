/*
 * Serves one connection of the control text channel. Bytes collect in a buffer, received cuts
 * complete messages out of it, handle records each one and picks an answer, and reply writes and
 * records that answer. A message is a command line plus the fixed number of argument lines that
 * argumentLines gives for it, so nothing is handled until all its lines have arrived. The poll and
 * heartbeat counters last as long as the connection. Answers follow the options object, which is
 * held by reference and must outlive the handler.
 */
#include "TextChannelHandler.h"

#include <QJsonArray>
#include <QTcpSocket>

namespace {
const QByteArray LineEnd = QByteArrayLiteral("\r\n");
} // namespace

TextChannelHandler::TextChannelHandler(QTcpSocket *socket, int connection, Recorder &recorder,
                                       const TextChannelOptions &options)
    : ChannelHandler(socket, QStringLiteral("text"), connection, recorder)
    , m_options(options)
{
}

// The count is fixed per command word, and an unknown command is a single line with no arguments.
// For example, CHECKPASSWORD takes two more lines, so it needs three CR LF in the buffer.
int TextChannelHandler::argumentLines(const QString &command)
{
    if (command == QLatin1String("GETPASSWORDCONFIG") || command == QLatin1String("getserverinfo")
        || command == QLatin1String("KEYEVENT") || command == QLatin1String("PinCodeHeartBeat hello"))
        return 1;
    if (command == QLatin1String("CHECKPASSWORD") || command == QLatin1String("MIRRORTOUCHEVENT"))
        return 2;
    return 0;
}

void TextChannelHandler::received(const QByteArray &bytes)
{
    m_buffer += bytes;
    // Each pass handles one whole message. The loop returns as soon as the buffer holds no
    // complete message, keeping the partial bytes for the next call.
    for (;;) {
        QList<int> ends;
        int from = 0;
        int end = m_buffer.indexOf(LineEnd, from);
        if (end < 0)
            return;
        const QString command = QString::fromLatin1(m_buffer.left(end));
        ends.append(end);
        const int needed = 1 + argumentLines(command);
        // Each further line end is searched for after the previous one, so
        // "CHECKPASSWORD\r\n1234\r\n" still waits for its third line.
        while (ends.size() < needed) {
            from = ends.last() + LineEnd.size();
            end = m_buffer.indexOf(LineEnd, from);
            if (end < 0)
                return;
            ends.append(end);
        }
        QStringList arguments;
        for (int i = 1; i < ends.size(); ++i) {
            const int start = ends.at(i - 1) + LineEnd.size();
            arguments.append(QString::fromLatin1(m_buffer.mid(start, ends.at(i) - start)));
        }
        // raw covers the command, its arguments and every CR LF. Exactly that much leaves the
        // buffer before handling, so the next pass starts at the following message.
        const QByteArray raw = m_buffer.left(ends.last() + LineEnd.size());
        m_buffer.remove(0, raw.size());
        handle(command, arguments, raw);
    }
}

void TextChannelHandler::handle(const QString &command, const QStringList &arguments, const QByteArray &raw)
{
    record(QStringLiteral("message"), {{QStringLiteral("command"), command},
                                       {QStringLiteral("args"), QJsonArray::fromStringList(arguments)},
                                       {QStringLiteral("raw"), QString::fromLatin1(raw.toHex())}});
    if (command == QLatin1String("GETPASSWORDCONFIG")) {
        answerPoll();
    } else if (command == QLatin1String("CHECKPASSWORD")) {
        if (m_options.passwordCheckSilent)
            return;
        // An empty configured password accepts anything; otherwise the first argument line must
        // match exactly, and a missing one compares as an empty string.
        const bool accepted = m_options.password.isEmpty() || arguments.value(0) == m_options.password;
        reply(accepted ? QByteArrayLiteral("success") : QByteArrayLiteral("failed"));
    } else if (command == QLatin1String("getserverinfo")) {
        reply(m_options.serverInfo.toUtf8());
    } else if (command == QLatin1String("PinCodeHeartBeat hello")) {
        // With heartbeatAnswers 2, the first and second heartbeats are answered and every later
        // one is only recorded; -1 answers all of them.
        ++m_heartbeats;
        if (m_options.heartbeatAnswers < 0 || m_heartbeats <= m_options.heartbeatAnswers)
            reply(QByteArrayLiteral("hello\r\n"));
    }
}

void TextChannelHandler::answerPoll()
{
    // With CloseAfter and closeAfter 2, polls one and two are answered and the connection closes
    // right after the second answer. With 0, the first poll gets no answer and closes the
    // connection.
    ++m_polls;
    switch (m_options.pollMode) {
    case TextChannelOptions::PollMode::Answer:
        reply(QByteArrayLiteral("PASSWORDCONFIG 0") + LineEnd);
        break;
    case TextChannelOptions::PollMode::Silent:
        break;
    case TextChannelOptions::PollMode::CloseAfter:
        if (m_polls <= m_options.closeAfter)
            reply(QByteArrayLiteral("PASSWORDCONFIG 0") + LineEnd);
        if (m_polls >= m_options.closeAfter)
            closeFromHere();
        break;
    }
}

void TextChannelHandler::reply(const QByteArray &bytes)
{
    // Bytes go out exactly as given: the poll and heartbeat answers carry their own CR LF, while
    // the password result and the server information have none added.
    socket()->write(bytes);
    record(QStringLiteral("reply"), {{QStringLiteral("raw"), QString::fromLatin1(bytes.toHex())}});
}
