/*
 * Watches the receiver's command connection on a thread of its own. run() connects the socket and
 * runs the event loop there. Each readyRead reads everything waiting, picks out the command bytes
 * and emits them as text back to dealStateMessage on the same thread. That slot clears
 * keepMirroring once the scanner accepts a command.
 */
#include "desktop_status_monitor.h"

#include "LogRateLimit.h"
#include "PeerText.h"
#include "QsLog.h"

#include <QTcpSocket>

desktop_status_monitor::desktop_status_monitor(const QString &address)
    : socket(new QTcpSocket)
    , address(address)
{
    // Both the object and its socket live on the new thread, so the slots connected in run()
    // execute there.
    moveToThread(this);
    socket->moveToThread(this);
    start(QThread::InheritPriority);
}

desktop_status_monitor::~desktop_status_monitor()
{
    // quit() ends exec() in run(), which then closes and deletes the socket; wait() blocks until
    // that is done.
    quit();
    wait();
}

void desktop_status_monitor::run()
{
    socket->setReadBufferSize(ReadBufferBytes);
    socket->connectToHost(address, quint16(port), QIODevice::ReadWrite);
    connect(socket, SIGNAL(readyRead()), this, SLOT(getMessage()));
    connect(this, SIGNAL(SignalStateMessag(QString)), this, SLOT(dealStateMessage(QString)));
    exec();
    socket->close();
    delete socket;
    socket = nullptr;
}

void desktop_status_monitor::getMessage()
{
    if (socket->bytesAvailable() <= 0)
        return;
    const QByteArray command = MirrorCommandScanner::commandBytes(socket->readAll());
    // Every read of the receiver's makes one: bounded in rate.
    static LogRateLimit limit;
    quint64 untold = 0;
    if (limit.admit(&untold))
        QLOG_DEBUG() << "Receive command: " << PeerText(command) << qUtf8Printable(LogRateLimit::more(untold));
    emit SignalStateMessag(QString::fromUtf8(command));
}

void desktop_status_monitor::dealStateMessage(QString cmd)
{
    // Nothing here sets the flag back to 1, so one accepted command ends the connection's
    // mirroring for good.
    if (scanner.take(cmd))
        keepMirroring.store(0);
}
