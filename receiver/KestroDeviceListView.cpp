/*
 * Keeps two lists of receiver records beside the widget's rows. shownDevices holds one record per
 * row in row order, and seenDevices holds the records merged since the last ageing pass. merge
 * matches records by address and either adds a row or updates the existing row in place.
 * removeStaleDevices then drops each shown row whose record was not seen. A Connect click passes
 * through connect_device, which asks for the password first when the receiver has one.
 */
#include "KestroDeviceListView.h"

#include "BrivanoPasswordDialog.h"
#include "DeviceListScale.h"
#include "KestroDeviceItemWidget.h"
#include "PeerText.h"
#include "PrimaryScreen.h"
#include "QsLog.h"

#include <QDebug>
#include <QMutexLocker>
#include <QScrollBar>

namespace {

// A linear scan by address text, returning -1 when the address is absent; both lists it searches
// are bounded by MaxDevices.
int indexOfAddress(const QList<DeviceInfo> &devices, const QString &ip)
{
    for (int i = 0; i < devices.size(); ++i) {
        if (devices.at(i).ip == ip)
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
    // Takes ownership before the null check, so the batch is deleted on every path.
    const std::unique_ptr<QList<DeviceInfo>> owned(batch);
    if (!owned)
        return;
    QMutexLocker locker(&mutex);
    for (const DeviceInfo &info : *owned)
        merge(info);
}

void KestroDeviceListView::merge(const DeviceInfo &info)
{
    // Every record seen is in the shown list too (only removeStaleDevices
    // empties the seen list alone), so the shown list's bound holds for both.
    const int shown = indexOfAddress(shownDevices, info.ip);
    // A full list turns away only new addresses; a listed receiver's record is still updated. The
    // warning passes through fullListLog, and the count of warnings it held back is added to the
    // message.
    if (shown < 0 && shownDevices.size() >= MaxDevices) {
        quint64 skipped = 0;
        if (fullListLog.admit(&skipped))
            QLOG_WARN() << "device list full, receiver left out until the next search:" << info.ip
                        << PeerText(info.name.toUtf8()) << LogRateLimit::more(skipped);
        return;
    }
    // Updated even when the shown record is unchanged, so that the next ageing pass keeps the row.
    const int seen = indexOfAddress(seenDevices, info.ip);
    if (seen < 0)
        seenDevices.append(info);
    else
        seenDevices[seen] = info;
    if (shown < 0) {
        shownDevices.append(info);
        addDeviceRow(info);
    } else if (shownDevices.at(shown) != info) {
        // A changed name or flags update the row where it is: a receiver
        // that keeps renaming itself costs one label, not a new row and a
        // relayout of the list each time.
        shownDevices[shown] = info;
        // row(shown) relies on rows and shownDevices sharing indices: addDeviceRow adds a row for
        // each append, and removeRow removes both at once.
        row(shown)->setDeviceInfo(info);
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
    // i advances only past kept rows, because a removal shifts the later rows down by one.
    int i = 0;
    while (i < shownDevices.size()) {
        // Compares whole records. merge stores the same record in both lists, so a receiver merged
        // since the last pass has a seen copy equal to its shown copy.
        if (seenDevices.contains(shownDevices.at(i)))
            ++i;
        else
            removeRow(i);
    }
    // Emptied so that the next pass keeps only the receivers merged between the two passes.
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
        // Created on the first password click and reused for the later ones.
        if (!passwordDialog)
            passwordDialog = std::make_unique<BrivanoPasswordDialog>();
        // dialogAnchor is a QPointer, so a deleted anchor reads as null and the whole window is
        // used. When showDialog returns false, no connect signal goes out.
        if (!passwordDialog->showDialog(ip, dialogAnchor ? dialogAnchor.data() : window()))
            return;
    }
    emit connect_device_signal(ip, isWindow, name);
}

void KestroDeviceListView::addDeviceRow(const DeviceInfo &info)
{
    auto *item = new QListWidgetItem;
    // A square hint of rowHeight on each side, for example 106 pixels on a screen whose larger
    // side is 2560.
    item->setData(Qt::SizeHintRole, QSize(rowHeight, rowHeight));
    auto *row = new KestroDeviceItemWidget(this, info);
    // The row's signal goes to the connect_device slot, which adds the password step before
    // emitting onwards.
    connect(row, &KestroDeviceItemWidget::connect_device, this, &KestroDeviceListView::connect_device);
    addItem(item);
    setItemWidget(item, row);
}

KestroDeviceItemWidget *KestroDeviceListView::row(int i) const
{
    // The cast holds because addDeviceRow gives every item a KestroDeviceItemWidget.
    return static_cast<KestroDeviceItemWidget *>(itemWidget(item(i)));
}

void KestroDeviceListView::removeRow(int row)
{
    // The record is removed at the same index as the item, so records and rows stay in row order.
    shownDevices.removeAt(row);
    // Taking the item out makes the view release its row widget, by deleteLater.
    delete takeItem(row);
}
