#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QSharedMemory;
class SingleApplication;

// The shared block and the sockets behind SingleApplication.
class SingleApplicationPrivate : public QObject
{
    Q_OBJECT
public:
    explicit SingleApplicationPrivate(SingleApplication *owner);
    ~SingleApplicationPrivate() override;

    void deriveInstanceKey();
    // Becomes primary, or with admitSecondaries a secondary; false when this
    // instance is refused.
    bool claimInstance(bool admitSecondaries, int timeout);
    void greetPrimary(int timeout, char type);

    std::unique_ptr<QSharedMemory> blockMemory;
    SingleApplication *owner;
    QLocalSocket *primarySocket = nullptr; // child of this object
    std::unique_ptr<QLocalServer> localServer;
    quint32 ownInstanceNumber = 0;
    QString instanceKey;
    QString nativeName; // of the shared block and the local server
    int options = 0;

private slots:
    void slotConnectionEstablished();
    void slotDataAvailable(QLocalSocket *socket, quint32 instanceId);
    void slotClientConnectionClosed(QLocalSocket *socket, quint32 instanceId);

private:
    void discardStaleBlock();
    void startServer();
    bool readGreeting(QLocalSocket *socket, char *type, quint32 *instanceId) const;
};
