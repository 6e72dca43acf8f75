#include "KestroDeviceListView.h"

#include "BrivanoPasswordDialog.h"
#include "DeviceListScale.h"
#include "KestroDeviceItemWidget.h"
#include "PrimaryScreen.h"

#include <QDebug>
#include <QMutexLocker>
#include <QScrollBar>

namespace {

// The first shown record of the same receiver whose name or flags differ.
int indexOfChangedDevice(const QList<DeviceInfo> &devices, const DeviceInfo &info)
{
    for (int i = 0; i < devices.size(); ++i) {
        const DeviceInfo &shown = devices.at(i);
        if (shown.ip == info.ip && (shown.name != info.name || shown.flags != info.flags))
            return i;
    }
    return -1;
}

} // namespace

KestroDeviceListView::KestroDeviceListView(QWidget *parent)
    : QListWidget(parent)
    , rowHeight(DeviceListScale::rowHeight(primaryScreenSide()))
{
    setSelectionMode(QAbstractItemView::NoSelection);
    setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid #F0F0F0; }"));
    setFocusPolicy(Qt::NoFocus);
    showEmptyView();
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
}

KestroDeviceListView::~KestroDeviceListView() = default;

void KestroDeviceListView::updateDevices(QList<DeviceInfo> *batch)
{
    const std::unique_ptr<QList<DeviceInfo>> owned(batch);
    if (!owned)
        return;
    QMutexLocker locker(&mutex);
    for (const DeviceInfo &info : *owned) {
        const int changed = indexOfChangedDevice(shownDevices, info);
        if (changed != -1)
            removeRow(changed);
        if (!seenDevices.contains(info))
            seenDevices.append(info);
        if (!shownDevices.contains(info)) {
            shownDevices.append(info);
            addDeviceRow(info);
        }
    }
}

void KestroDeviceListView::clearDevices()
{
    shownDevices.clear();
    seenDevices.clear();
    clear();
}

void KestroDeviceListView::removeStaleDevices()
{
    int i = 0;
    while (i < shownDevices.size()) {
        if (seenDevices.contains(shownDevices.at(i)))
            ++i;
        else
            removeRow(i);
    }
    seenDevices.clear();
    if (shownDevices.isEmpty())
        showEmptyView();
}

void KestroDeviceListView::showEmptyView()
{
    qDebug() << "KestroDeviceListView::showEmptyView";
}

void KestroDeviceListView::connect_device(QString ip, bool isWindow, QString name, bool havePassword)
{
    if (havePassword) {
        if (!passwordDialog)
            passwordDialog = std::make_unique<BrivanoPasswordDialog>();
        if (!passwordDialog->showDialog(ip))
            return;
    }
    emit connect_device_signal(ip, isWindow, name);
}

void KestroDeviceListView::addDeviceRow(const DeviceInfo &info)
{
    auto *item = new QListWidgetItem;
    item->setData(Qt::SizeHintRole, QSize(rowHeight, rowHeight));
    auto *row = new KestroDeviceItemWidget(this, info);
    connect(row, &KestroDeviceItemWidget::connect_device, this, &KestroDeviceListView::connect_device);
    addItem(item);
    setItemWidget(item, row);
}

void KestroDeviceListView::removeRow(int row)
{
    shownDevices.removeAt(row);
    // Taking the item out makes the view release its row widget, by deleteLater.
    delete takeItem(row);
}
