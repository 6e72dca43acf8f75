#include "ControlScriptHandler.h"

#include <QTcpSocket>
#include <QTimer>

ControlScriptHandler::ControlScriptHandler(QTcpSocket *socket, int connection, Recorder &recorder,
                                           const InputChannelOptions &options)
    : ChannelHandler(socket, QStringLiteral("control"), connection, recorder)
    , m_steps(options.controlScript)
{
    next();
}

void ControlScriptHandler::next()
{
    if (m_steps.isEmpty())
        return;
    QTimer::singleShot(m_steps.first().waitMs, this, [this] {
        const QByteArray bytes = m_steps.takeFirst().bytes;
        socket()->write(bytes);
        socket()->flush();
        record(QStringLiteral("sent"), {{QStringLiteral("hex"), QString::fromLatin1(bytes.toHex())}});
        next();
    });
}
