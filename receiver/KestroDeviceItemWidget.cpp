#include "KestroDeviceItemWidget.h"

#include "DeviceListScale.h"
#include "FontPixels.h"
#include "PrimaryScreen.h"
#include "ui_KestroDeviceItemWidget.h"

#include <QFontMetrics>

KestroDeviceItemWidget::KestroDeviceItemWidget(QWidget *parent, const DeviceInfo &info)
    : QWidget(parent)
    , ui(new Ui::KestroDeviceItemWidget)
    , info(info)
{
    ui->setupUi(this);
    const int side = primaryScreenSide();
    setFontPixels(ui->btnConnect, DeviceListScale::fontPixels(side));
    setFontPixels(ui->name, DeviceListScale::fontPixels(side));
    ui->name->setText(
        QFontMetrics(ui->name->font()).elidedText(info.name, Qt::ElideRight, DeviceListScale::elideWidth(side)));
    ui->btnConnect->setText(tr("str_connect"));
}

KestroDeviceItemWidget::~KestroDeviceItemWidget() = default;

void KestroDeviceItemWidget::on_btnConnect_clicked()
{
    // The receiver of the signal may run a modal loop in which this row is
    // replaced and deleted: hand it copies and touch nothing afterwards.
    const DeviceInfo clicked = info;
    emit connect_device(clicked.ip, clicked.isWindow(), clicked.name, clicked.havePassword());
}
