#pragma once

#include <QApplication>

#include <memory>

class SingleApplicationPrivate;

// The program's application object. Its constructor decides whether this is
// the first instance in the user's session; a later one greets the first
// (which emits instanceStarted) and ends with exit code 0 inside the
// constructor, before any window exists.
class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    enum Option {
        UserOnly = 1,          // only the current user may greet the first instance
        NotifyOnSecondary = 4, // admitted secondaries make the first emit instanceStarted
    };

    SingleApplication(int &argc, char *argv[], bool admitSecondaries = false, int options = UserOnly,
                      int timeout = 100);
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    quint32 instanceId() const;

    // From a non-primary instance: greets the primary with "R" and sends the
    // message after the greeting. False in the primary or when nothing was
    // written.
    bool sendToPrimary(const QByteArray &message, int timeout = 100);

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, QByteArray message);

private:
    friend class SingleApplicationPrivate;
    std::unique_ptr<SingleApplicationPrivate> d;
};
