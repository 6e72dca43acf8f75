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

signals:
    void connect_device(QString ip, bool isWindow, QString name, bool havePassword);

private slots:
    void on_btnConnect_clicked();

private:
    std::unique_ptr<Ui::KestroDeviceItemWidget> ui;
    DeviceInfo info;
};
