/*
 * Asks GNOME's compositor on D-Bus for its current display state and turns it into one rectangle
 * per logical monitor. readCurrentModes first maps each connector to the size of its current mode.
 * readMonitors then walks the logical monitors, takes each one's first connector, looks up that
 * size, turns it for odd transforms and divides it by the scale in the logical layout mode. The
 * reply's whole signature is checked before anything is read, so the readers can extract the
 * fields without checking their types. The currentMonitors overloads only turn the answer into a
 * bool, one of them on the session bus.
 */
#include "MutterDisplayConfig.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>

#include <cmath>

namespace {

const QString Service = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString Path = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
// layout-mode: logical monitors sized by the mode divided by the scale (1)
// or by the mode alone (2).
constexpr uint LogicalLayout = 1;
// Bounds of our own on what the compositor lists.
constexpr int MaxMonitors = 64;
constexpr int MaxModes = 1024;

// (ssss): connector, vendor, product, serial.
QString readSpec(const QDBusArgument &arg)
{
    QString connector, vendor, product, serial;
    arg.beginStructure();
    arg >> connector >> vendor >> product >> serial;
    arg.endStructure();
    return connector;
}

// a((ssss)a(siiddada{sv})a{sv}): the current mode's size of each connector.
QHash<QString, QSize> readCurrentModes(const QDBusArgument &arg)
{
    QHash<QString, QSize> sizes;
    arg.beginArray();
    // The loop stops once MaxMonitors connectors have a current mode.
    while (!arg.atEnd() && sizes.size() < MaxMonitors) {
        arg.beginStructure();
        const QString connector = readSpec(arg);
        arg.beginArray();
        int modes = 0;
        while (!arg.atEnd()) {
            QString id;
            int width = 0, height = 0;
            double refresh = 0, preferredScale = 0;
            QList<double> scales;
            QVariantMap properties;
            arg.beginStructure();
            arg >> id >> width >> height >> refresh >> preferredScale >> scales >> properties;
            arg.endStructure();
            // Every mode is read, even past MaxModes, so that the argument reaches the connector's
            // properties that follow; only the first MaxModes can supply the current size.
            if (++modes <= MaxModes && properties.value(QStringLiteral("is-current")).toBool())
                sizes.insert(connector, QSize(width, height));
        }
        arg.endArray();
        QVariantMap properties;
        // These properties go unused but must be read to reach the end of the structure.
        arg >> properties;
        arg.endStructure();
    }
    arg.endArray();
    return sizes;
}

} // namespace

namespace MutterDisplayConfig {

Answer readMonitors(const QDBusConnection &bus, QVector<MutterMonitor> *monitors, int timeoutMs)
{
    monitors->clear();
    if (!bus.isConnected())
        return Answer::Absent;
    const QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("GetCurrentState"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // Only these three errors mean GNOME's service is not there; any other error, such as a
    // timed-out call, falls through to Failed.
    if (reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
            || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")))
        return Answer::Absent;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String(
            "ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv}"))
        return Answer::Failed;
    const QList<QVariant> args = reply.arguments();
    const QHash<QString, QSize> modes = readCurrentModes(args.at(1).value<QDBusArgument>());
    QVariantMap properties;
    args.at(3).value<QDBusArgument>() >> properties;
    // A reply without layout-mode counts as the logical layout.
    const bool logical = properties.value(QStringLiteral("layout-mode"), LogicalLayout).toUInt() == LogicalLayout;

    // a(iiduba(ssss)a{sv}): x, y, scale, transform, primary, monitors, properties.
    const QDBusArgument arg = args.at(2).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        int x = 0, y = 0;
        double scale = 1;
        uint transform = 0;
        bool primary = false;
        arg.beginStructure();
        arg >> x >> y >> scale >> transform >> primary;
        QStringList connectors;
        arg.beginArray();
        while (!arg.atEnd())
            connectors << readSpec(arg);
        arg.endArray();
        QVariantMap logicalProperties;
        arg >> logicalProperties;
        arg.endStructure();
        // Entries past MaxMonitors are still read to the end of their structure, so the walk
        // through the array stays in step.
        if (monitors->size() >= MaxMonitors)
            continue;
        // Monitors that mirror each other share one logical monitor: the first stands for it.
        const QString connector = connectors.value(0);
        QSize size = modes.value(connector);
        // A connector with no current mode gives no monitor.
        if (size.isEmpty())
            continue;
        // Odd transforms turn the monitor by 90 or 270 degrees.
        if (transform % 2 == 1)
            size.transpose();
        if (logical && scale > 0)
            size = QSize(int(std::lround(size.width() / scale)), int(std::lround(size.height() / scale)));
        monitors->push_back({connector, QRect(QPoint(x, y), size), primary});
    }
    arg.endArray();
    return Answer::Ok;
}

bool currentMonitors(const QDBusConnection &bus, QVector<MutterMonitor> *monitors, int timeoutMs)
{
    return readMonitors(bus, monitors, timeoutMs) == Answer::Ok;
}

bool currentMonitors(QVector<MutterMonitor> *monitors, int timeoutMs)
{
    return currentMonitors(QDBusConnection::sessionBus(), monitors, timeoutMs);
}

} // namespace MutterDisplayConfig
