#pragma once

#include "DeviceInfo.h"

#include <QList>
#include <QListWidget>
#include <QMutex>

#include <memory>

class BrivanoPasswordDialog;

// The list of discovered receivers, one row each. Discovery batches are
// merged in; a row's Connect button runs the password check when the
// receiver asks for one and then names the receiver to connect to.
class KestroDeviceListView : public QListWidget
{
    Q_OBJECT

public:
    explicit KestroDeviceListView(QWidget *parent = nullptr);
    ~KestroDeviceListView() override;

    // Merges one discovery batch and deletes it. An unchanged receiver keeps
    // its row and place; one whose name or flags changed gets a new row at
    // the end; equal records add nothing.
    void updateDevices(QList<DeviceInfo> *batch);
    void clearDevices();
    // An ageing pass: drops the rows of receivers not merged since the
    // previous pass.
    void removeStaleDevices();
    void showEmptyView();

    // One record per row, in row order.
    const QList<DeviceInfo> &devices() const { return shownDevices; }

signals:
    void connect_device_signal(QString ip, bool isWindow, QString name);

public slots:
    void connect_device(QString ip, bool isWindow, QString name, bool havePassword);

private:
    void addDeviceRow(const DeviceInfo &info);
    void removeRow(int row);

    QList<DeviceInfo> shownDevices;
    QMutex mutex;
    QList<DeviceInfo> seenDevices;
    int rowHeight;
    std::unique_ptr<BrivanoPasswordDialog> passwordDialog;
};
