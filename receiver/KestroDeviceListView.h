#pragma once

#include "DeviceInfo.h"
#include "LogRateLimit.h"

#include <QList>
#include <QListWidget>
#include <QMutex>
#include <QPointer>

#include <memory>

class BrivanoPasswordDialog;
class KestroDeviceItemWidget;

// The list of discovered receivers, one row each. Discovery batches are
// merged in; a row's Connect button runs the password check when the
// receiver asks for one and then names the receiver to connect to.
class KestroDeviceListView : public QListWidget
{
    Q_OBJECT

public:
    explicit KestroDeviceListView(QWidget *parent = nullptr);
    ~KestroDeviceListView() override;

    // Receivers listed at most; past that, new addresses are left out until
    // clearDevices().
    static constexpr int MaxDevices = 256;

    // Merges one discovery batch and deletes it. One row per address: a new
    // address gets a row at the end, a newer record of a listed address
    // replaces the old one in its row and place.
    void updateDevices(QList<DeviceInfo> *batch);
    void clearDevices();
    // An ageing pass: drops the rows of receivers not merged since the
    // previous pass.
    void removeStaleDevices();
    void showEmptyView();

    // One record per row, in row order.
    const QList<DeviceInfo> &devices() const { return shownDevices; }
    // The part of the window that the password dialog opens centred over;
    // the list's whole window when none is set.
    void setDialogAnchor(QWidget *anchor) { dialogAnchor = anchor; }

signals:
    void connect_device_signal(QString ip, bool isWindow, QString name);

public slots:
    void connect_device(QString ip, bool isWindow, QString name, bool havePassword);

private:
    void merge(const DeviceInfo &info);
    void addDeviceRow(const DeviceInfo &info);
    KestroDeviceItemWidget *row(int i) const;
    void removeRow(int row);

    QList<DeviceInfo> shownDevices;
    QMutex mutex;
    QList<DeviceInfo> seenDevices;
    int rowHeight;
    std::unique_ptr<BrivanoPasswordDialog> passwordDialog;
    QPointer<QWidget> dialogAnchor;
    LogRateLimit fullListLog{1, 10000};
};
