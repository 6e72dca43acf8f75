/*
 * Implements the single-instance check with a small shared-memory block and a local socket server.
 * claimInstance discards a stale block, then creates the block and becomes primary, takes over a
 * block whose primary ended normally, or attaches as a numbered secondary. Later starts connect to
 * the primary's server and send a greeting of key, type letter, instance number and checksum. The
 * primary verifies it, emits instanceStarted where asked, and forwards any further bytes as
 * receivedMessage.
 */
#include "SingleApplicationPrivate.h"

#include "SingleApplication.h"
#include "SingleInstanceProtocol.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSharedMemory>
#include <QtEndian>

namespace {

// The primary reads each greeting in full within this many milliseconds.
constexpr int GreetingWaitMs = 100;

// Shared between processes, so its layout is fixed.
struct InstanceBlock
{
    quint8 primary;  // 1 while a primary instance runs
    quint8 released; // 1 once a primary has ended normally
    quint8 unused[2];
    // The last secondary number handed out, stored byte by byte so that its byte order is fixed.
    quint8 secondaryCount[4]; // little-endian
};
static_assert(sizeof(InstanceBlock) == 8, "the block layout is shared between processes");

class BlockLock
{
public:
    // Locks on construction and unlocks on destruction only if the lock was obtained.
    explicit BlockLock(QSharedMemory &memory) : m_memory(memory), m_locked(memory.lock()) {}
    ~BlockLock()
    {
        if (m_locked)
            m_memory.unlock();
    }
    BlockLock(const BlockLock &) = delete;
    BlockLock &operator=(const BlockLock &) = delete;

private:
    QSharedMemory &m_memory;
    bool m_locked;
};

InstanceBlock &blockOf(QSharedMemory &memory)
{
    return *static_cast<InstanceBlock *>(memory.data());
}

void markPrimary(InstanceBlock &block, bool reset)
{
    block.primary = 1;
    block.released = 0;
    // A fresh block starts numbering secondaries from zero; a taken-over block keeps its count, so
    // numbers are not reused.
    if (reset)
        qToLittleEndian(quint32(0), block.secondaryCount);
}

bool waitForBytes(QLocalSocket *socket, qint64 count, const QDeadlineTimer &deadline)
{
    while (socket->bytesAvailable() < count) {
        // Each wait uses only the time left, so a greeting that arrives in pieces still shares one
        // deadline. Expiry or a failed wait returns false.
        if (deadline.hasExpired() || !socket->waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return true;
}

} // namespace

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication *owner) : owner(owner) {}

SingleApplicationPrivate::~SingleApplicationPrivate()
{
    // The socket to the primary is closed and deleted before the block is touched.
    if (primarySocket) {
        primarySocket->close();
        delete primarySocket;
        primarySocket = nullptr;
    }
    if (!blockMemory || !blockMemory->isAttached())
        return;
    const BlockLock lock(*blockMemory);
    if (localServer) {
        // The open connections close with the server; the application is
        // going away, so they no longer report.
        for (QLocalSocket *socket : localServer->findChildren<QLocalSocket *>())
            socket->disconnect(this);
        localServer->close();
        localServer.reset();
        InstanceBlock &block = blockOf(*blockMemory);
        // Marking the block released lets the next start take it over as primary.
        block.primary = 0;
        block.released = 1;
    }
}

void SingleApplicationPrivate::deriveInstanceKey()
{
    instanceKey = SingleInstance::instanceKey();
    nativeName = SingleInstance::nativeName(instanceKey);
}

bool SingleApplicationPrivate::claimInstance(bool admitSecondaries, int timeout)
{
    blockMemory = std::make_unique<QSharedMemory>(nativeName);
    discardStaleBlock();

    // Creation succeeds only for the first start, which becomes primary with its server listening
    // before the block is marked.
    if (blockMemory->create(sizeof(InstanceBlock), QSharedMemory::ReadWrite)) {
        startServer();
        const BlockLock lock(*blockMemory);
        markPrimary(blockOf(*blockMemory), true);
        ownInstanceNumber = 0;
        return true;
    }
    // A block that can be neither created nor attached refuses the start.
    if (!blockMemory->attach(QSharedMemory::ReadWrite))
        return false;

    const BlockLock lock(*blockMemory);
    InstanceBlock &block = blockOf(*blockMemory);
    // A block without a primary is taken over only when its primary ended
    // normally; a fresh block belongs to the start that has just created it.
    if (block.primary == 0 && block.released == 1) {
        startServer();
        markPrimary(block, false);
        ownInstanceNumber = 0;
        return true;
    }
    if (admitSecondaries) {
        // Example: with a stored count of 2, this instance becomes number 3 and stores 3.
        ownInstanceNumber = qFromLittleEndian<quint32>(block.secondaryCount) + 1;
        qToLittleEndian(ownInstanceNumber, block.secondaryCount);
        if (options & SingleApplication::NotifyOnSecondary)
            greetPrimary(timeout, 'S');
        return true;
    }
    return false;
}

void SingleApplicationPrivate::discardStaleBlock()
{
    // A first instance that was killed leaves its block behind on Linux, and
    // the block would refuse every later start. Detaching as the last user
    // removes it; a block that a running instance holds stays.
    if (blockMemory->attach(QSharedMemory::ReadOnly))
        blockMemory->detach();
}

void SingleApplicationPrivate::startServer()
{
    // A socket file left by a killed primary would make listen() fail.
    QLocalServer::removeServer(nativeName);
    localServer = std::make_unique<QLocalServer>();
    // UserOnly limits the socket to the current user; without it, any user may connect.
    localServer->setSocketOptions((options & SingleApplication::UserOnly) ? QLocalServer::UserAccessOption
                                                                          : QLocalServer::WorldAccessOption);
    if (!localServer->listen(nativeName))
        qWarning() << "SingleApplication: cannot listen on" << nativeName << localServer->errorString();
    connect(localServer.get(), &QLocalServer::newConnection, this,
            &SingleApplicationPrivate::slotConnectionEstablished);
}

void SingleApplicationPrivate::greetPrimary(int timeout, char type)
{
    if (!primarySocket)
        primarySocket = new QLocalSocket(this);
    // A socket that is already connected has sent its greeting, so nothing is sent twice.
    if (primarySocket->state() == QLocalSocket::ConnectedState)
        return;
    if (primarySocket->state() == QLocalSocket::UnconnectedState
        || primarySocket->state() == QLocalSocket::ClosingState)
        primarySocket->connectToServer(nativeName, QIODevice::ReadWrite);
    if (primarySocket->state() == QLocalSocket::ConnectingState)
        primarySocket->waitForConnected(timeout);
    // If the primary does not answer within the time-out, no greeting is written and callers see
    // an unconnected socket.
    if (primarySocket->state() != QLocalSocket::ConnectedState)
        return;
    primarySocket->write(SingleInstance::greeting(instanceKey, type, ownInstanceNumber));
    primarySocket->flush();
    primarySocket->waitForBytesWritten(timeout);
}

bool SingleApplicationPrivate::readGreeting(QLocalSocket *socket, char *type, quint32 *instanceId) const
{
    // The whole greeting must arrive within the wait, even in pieces.
    const QDeadlineTimer deadline(GreetingWaitMs);
    const QByteArray key = instanceKey.toLatin1();
    // The head is the key, one type letter and a four-byte little-endian instance number, so a
    // 10-character key gives 15 bytes.
    const int headSize = key.size() + 1 + 4;
    if (!waitForBytes(socket, headSize, deadline))
        return false;
    const QByteArray head = socket->read(headSize);
    if (!head.startsWith(key))
        return false;
    *type = head.at(key.size());
    if (*type != 'N' && *type != 'R' && *type != 'S')
        return false;
    *instanceId = qFromLittleEndian<quint32>(head.constData() + key.size() + 1);
    const QByteArray checksum = SingleInstance::checksumText(head);
    // The checksum text of the head must follow immediately and match byte for byte.
    return waitForBytes(socket, checksum.size(), deadline) && socket->read(checksum.size()) == checksum;
}

void SingleApplicationPrivate::slotConnectionEstablished()
{
    QLocalSocket *socket = localServer->nextPendingConnection();
    if (!socket)
        return;
    char type = 0;
    quint32 instanceId = 0;
    // A wrong key, type or checksum, or a slow sender, gets the connection closed and deleted at
    // once.
    if (!readGreeting(socket, &type, &instanceId)) {
        socket->close();
        delete socket;
        return;
    }
    // The instance number read from the greeting travels with the socket and tags every later
    // message.
    connect(socket, &QLocalSocket::aboutToClose, this,
            [this, socket, instanceId] { slotClientConnectionClosed(socket, instanceId); });
    connect(socket, &QLocalSocket::readyRead, this,
            [this, socket, instanceId] { slotDataAvailable(socket, instanceId); });

    if (type == 'N' || (type == 'S' && (options & SingleApplication::NotifyOnSecondary)))
        emit owner->instanceStarted();
    // Bytes that arrived with the greeting are delivered now, before any later readyRead.
    if (socket->bytesAvailable() > 0)
        emit owner->receivedMessage(instanceId, socket->readAll());
}

void SingleApplicationPrivate::slotDataAvailable(QLocalSocket *socket, quint32 instanceId)
{
    emit owner->receivedMessage(instanceId, socket->readAll());
}

void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket *socket, quint32 instanceId)
{
    // Bytes still buffered when the connection closes are delivered before the socket is deleted
    // later.
    if (socket->bytesAvailable() > 0)
        emit owner->receivedMessage(instanceId, socket->readAll());
    socket->deleteLater();
}
