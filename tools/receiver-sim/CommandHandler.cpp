#include "CommandHandler.h"

#include "InputChannelOptions.h"

#include <QTcpSocket>
#include <QTimer>

CommandHandler::CommandHandler(QTcpSocket *socket, int connection, Recorder &recorder,
                               const InputChannelOptions &options)
    : ChannelHandler(socket, QStringLiteral("command"), connection, recorder)
{
    if (options.mirrorCommand.isEmpty())
        return;
    const QString text = options.mirrorCommand;
    QTimer::singleShot(options.mirrorCommandAfterMs, this, [this, text] {
        this->socket()->write(text.toUtf8());
        record(QStringLiteral("sent"), {{QStringLiteral("text"), text}});
    });
}
