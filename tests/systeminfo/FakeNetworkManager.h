#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QList>
#include <QMutex>

// NetworkManager's devices and access points as a D-Bus service of the test
// itself: GetDevices and the properties WirelessLink reads.
class FakeNetworkManager : public QDBusVirtualObject
{
    Q_OBJECT

public:
    struct Device
    {
        QString path;
        uint type = 0;
        uint state = 0;
        QString accessPoint = QStringLiteral("/");
    };
    struct AccessPoint
    {
        QString path;
        QByteArray ssid;
        QString hwAddress;
        uchar strength = 0;
    };

    FakeNetworkManager();

    // Registers the objects and the service name on bus.
    bool publish(QDBusConnection bus);

    void setNetwork(const QList<Device> &devices, const QList<AccessPoint> &accessPoints);
    // Takes every call and never answers it.
    void setSilent(bool silent);

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;
    QString introspect(const QString &path) const override;

private:
    QMutex m_lock;
    QList<Device> m_devices;
    QList<AccessPoint> m_accessPoints;
    bool m_silent = false;
};

Q_DECLARE_METATYPE(QList<FakeNetworkManager::Device>)
Q_DECLARE_METATYPE(QList<FakeNetworkManager::AccessPoint>)
