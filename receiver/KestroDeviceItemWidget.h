#pragma once

#include "DeviceInfo.h"

#include <QWidget>

#include <memory>

namespace Ui {
class KestroDeviceItemWidget;
}

// One row of the device list: the receiver's name and its Connect button.
class KestroDeviceItemWidget : public QWidget
{
    Q_OBJECT

public:
    KestroDeviceItemWidget(QWidget *parent, const DeviceInfo &info);
    ~KestroDeviceItemWidget() override;

    const DeviceInfo &deviceInfo() const { return info; }
    // A newer record of the same receiver: the row shows its name from now on.
    void setDeviceInfo(const DeviceInfo &changed);

signals:
    void connect_device(QString ip, bool isWindow, QString name, bool havePassword);

private slots:
    void on_btnConnect_clicked();

private:
    std::unique_ptr<Ui::KestroDeviceItemWidget> ui;
    DeviceInfo info;
};
