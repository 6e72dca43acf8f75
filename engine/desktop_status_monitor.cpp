#include "desktop_status_monitor.h"

#include "QsLog.h"

#include <QTcpSocket>

namespace {
const QString Interrupt = QStringLiteral("INTERRUPT_MIRROR");
const QString Stop = QStringLiteral("STOP_MIRROR");
} // namespace

desktop_status_monitor::desktop_status_monitor(const QString &address)
    : socket(new QTcpSocket)
    , address(address)
{
    moveToThread(this);
    socket->moveToThread(this);
    start(QThread::InheritPriority);
}

desktop_status_monitor::~desktop_status_monitor()
{
    quit();
    wait();
}

void desktop_status_monitor::run()
{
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
    const QByteArray bytes = socket->readAll();
    const QString text = QString::fromUtf8(bytes.constData(), int(qstrnlen(bytes.constData(), uint(bytes.size()))));
    QLOG_DEBUG() << "Receive command: " << text;
    emit SignalStateMessag(text);
}

void desktop_status_monitor::dealStateMessage(QString cmd)
{
    const QString joined = carry + cmd;
    if (joined.contains(Interrupt) || joined.contains(Stop))
        keepMirroring.store(0);
    carry = joined.right(Interrupt.size() - 1);
}
