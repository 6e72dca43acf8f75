#include "KestroDeviceItemWidget.h"

#include "DeviceListScale.h"
#include "FontPixels.h"
#include "PrimaryScreen.h"
#include "ui_KestroDeviceItemWidget.h"

KestroDeviceItemWidget::KestroDeviceItemWidget(QWidget *parent, const DeviceInfo &info)
    : QWidget(parent)
    , ui(new Ui::KestroDeviceItemWidget)
    , info(info)
{
    ui->setupUi(this);
    const int side = primaryScreenSide();
    setFontPixels(ui->btnConnect, DeviceListScale::fontPixels(side));
    setFontPixels(ui->name, DeviceListScale::fontPixels(side));
    // Within its share of the row, and never wider than the scaled limit.
    ui->name->setMaximumTextWidth(DeviceListScale::elideWidth(side));
    ui->name->setFullText(info.shownName());
    ui->btnConnect->setText(tr("str_connect"));
}

void KestroDeviceItemWidget::setDeviceInfo(const DeviceInfo &changed)
{
    info = changed;
    ui->name->setFullText(info.shownName());
}

KestroDeviceItemWidget::~KestroDeviceItemWidget() = default;

void KestroDeviceItemWidget::on_btnConnect_clicked()
{
    // The receiver of the signal may run a modal loop in which this row is
    // updated or deleted: hand it copies and touch nothing afterwards.
    const DeviceInfo clicked = info;
    emit connect_device(clicked.ip, clicked.isWindow(), clicked.shownName(), clicked.havePassword());
}
