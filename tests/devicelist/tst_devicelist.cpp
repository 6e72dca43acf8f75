// The device list: how discovery batches become rows, the rows themselves,
// the scale of both, and a row's Connect button through the password check
// to the connect request.
#include "BrivanoPasswordDialog.h"
#include "DeviceListScale.h"
#include "KestroDeviceItemWidget.h"
#include "KestroDeviceListView.h"
#include "LogCapture.h"
#include "PasswordEntry.h"
#include "ReceiverSimulator.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

using namespace passwordentry;

using Batch = QList<DeviceInfo>;
// These registrations let QTest columns and QFETCH carry whole discovery batches and lists of
// them.
Q_DECLARE_METATYPE(Batch)
Q_DECLARE_METATYPE(QList<Batch>)

namespace {

// flags defaults to "0". The tests below read flags as hexadecimal bits: "240" is window plus
// password, "200" is window only, "40" is password only.
DeviceInfo device(const QString &name, const QString &ip, const QString &flags = QStringLiteral("0"))
{
    DeviceInfo info;
    info.name = name;
    info.ip = ip;
    info.flags = flags;
    return info;
}

// The three share a subnet but differ in both name and address, so a merge keyed on either one can
// be told apart.
const DeviceInfo A = device("Living Room TV", "192.168.1.20");
const DeviceInfo B = device("Meeting Room", "192.168.1.21");
const DeviceInfo C = device("Lab Panel", "192.168.1.22");

KestroDeviceItemWidget *row(const KestroDeviceListView &view, int i)
{
    return qobject_cast<KestroDeviceItemWidget *>(view.itemWidget(view.item(i)));
}

QPushButton *connectButton(const KestroDeviceItemWidget *row)
{
    return row->findChild<QPushButton *>(QStringLiteral("btnConnect"));
}

QString shownName(const KestroDeviceItemWidget *row)
{
    return row->findChild<QLabel *>(QStringLiteral("name"))->text();
}

// The rows, as their widgets hold them; fails when a row and the list's
// record for it disagree.
Batch rows(const KestroDeviceListView &view)
{
    Batch out;
    for (int i = 0; i < view.count(); ++i) {
        const KestroDeviceItemWidget *widget = row(view, i);
        // Rather than failing at once, a mismatch returns a one-record marker batch holding the
        // index, so the caller's comparison fails and prints where the row and the record
        // disagree.
        if (!widget || i >= view.devices().size() || widget->deviceInfo() != view.devices().at(i))
            return {device("row and record differ", QString::number(i))};
        out << widget->deviceInfo();
    }
    // Records with no row behind them give a separate marker, so every kind of disagreement fails
    // the comparison.
    return view.devices().size() == out.size() ? out : Batch{device("records without rows", "")};
}

void merge(KestroDeviceListView &view, const Batch &batch)
{
    // Each merge hands over a fresh heap copy, the form updateDevices takes.
    view.updateDevices(new Batch(batch));
}

} // namespace

namespace QTest {
template<>
char *toString(const DeviceInfo &info)
{
    // Printed as name@ip/flags, so a failed comparison shows all three fields.
    return qstrdup(qPrintable(QStringLiteral("%1@%2/%3").arg(info.name, info.ip, info.flags)));
}
} // namespace QTest

class TestDeviceList : public QObject
{
    Q_OBJECT

    QTranslator english;

private slots:
    void initTestCase()
    {
        // The English translation supplies the texts compared below, such as "Connect" and
        // "Password error!".
        QVERIFY(english.load(QStringLiteral(":/res/res/en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&english));
    }

    void scale_data()
    {
        QTest::addColumn<int>("screenSide");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("elideWidth");
        QTest::addColumn<int>("fontPixels");

        // Up to 960 the scale stays 1.0; above that it is side/1920, for example 961/1920 =
        // 0.5005. The sizes truncate 80, 310 and 22 by that scale: 80 × 0.7115 = 56.9 gives 56,
        // and 310 × 1.3333 = 413.3 gives 413.
        QTest::newRow("800") << 800 << 1.0 << 80 << 310 << 22;
        QTest::newRow("960") << 960 << 1.0 << 80 << 310 << 22;
        QTest::newRow("961") << 961 << 0.5005 << 40 << 155 << 11;
        QTest::newRow("1366") << 1366 << 0.7115 << 56 << 220 << 15;
        QTest::newRow("1920") << 1920 << 1.0 << 80 << 310 << 22;
        QTest::newRow("2560") << 2560 << 1.3333 << 106 << 413 << 29;
        QTest::newRow("3840") << 3840 << 2.0 << 160 << 620 << 44;
    }

    void scale()
    {
        QFETCH(int, screenSide);
        QFETCH(double, scale);
        // Compared within 1e-4 because the table gives the scale to four places.
        QVERIFY(qAbs(DeviceListScale::scale(screenSide) - scale) < 1e-4);
        QTEST(DeviceListScale::rowHeight(screenSide), "rowHeight");
        QTEST(DeviceListScale::elideWidth(screenSide), "elideWidth");
        QTEST(DeviceListScale::fontPixels(screenSide), "fontPixels");
    }

    void merging_data()
    {
        QTest::addColumn<QList<Batch>>("batches");
        QTest::addColumn<Batch>("expected");

        // renamedB keeps B's address under a new name, and securedA keeps A's name and address
        // with new flags.
        const DeviceInfo renamedB = device("Meeting Room 2", B.ip);
        const DeviceInfo securedA = device(A.name, A.ip, "40");
        QTest::newRow("arrival order") << QList<Batch>{{A}, {B, C}} << Batch{A, B, C};
        // The rows show the merge rule: the address is the key. A known address is replaced in
        // place, a new one is appended in arrival order, a record equal to one already listed
        // changes nothing, and the same name at two addresses makes two rows.
        QTest::newRow("unchanged records change nothing") << QList<Batch>{{A, B, C}, {C, B, A}, {B}}
                                                           << Batch{A, B, C};
        QTest::newRow("renamed receiver keeps its place") << QList<Batch>{{A, B, C}, {renamedB}}
                                                          << Batch{A, renamedB, C};
        QTest::newRow("changed flags keep its place") << QList<Batch>{{A, B}, {securedA}} << Batch{securedA, B};
        QTest::newRow("equal records in one batch") << QList<Batch>{{A, A, B, A}} << Batch{A, B};
        // Within one batch the later record for an address wins.
        QTest::newRow("same address, two names: the later stays")
            << QList<Batch>{{B, renamedB}} << Batch{renamedB};
        // Going back to the old name counts as a change too: B replaces renamedB at index 1.
        QTest::newRow("back to the old name") << QList<Batch>{{A, B}, {renamedB}, {B}} << Batch{A, B};
        QTest::newRow("same name at two addresses") << QList<Batch>{{A, device(A.name, "192.168.1.99")}}
                                                    << Batch{A, device(A.name, "192.168.1.99")};
        QTest::newRow("empty batch") << QList<Batch>{{A}, {}} << Batch{A};
    }

    void merging()
    {
        QFETCH(QList<Batch>, batches);
        KestroDeviceListView view;
        for (const Batch &batch : batches)
            merge(view, batch);
        QTEST(rows(view), "expected");
        for (int i = 0; i < view.count(); ++i)
            QCOMPARE(view.item(i)->sizeHint(), QSize(80, 80));
    }

    void renamedReceiverKeepsItsRowWidget()
    {
        KestroDeviceListView view;
        merge(view, {A, B});
        QPointer<KestroDeviceItemWidget> rowA = row(view, 0);
        QPointer<KestroDeviceItemWidget> rowB = row(view, 1);
        merge(view, {A, device("Meeting Room 2", B.ip, "200")});
        // Flushing deferred deletes first means that a widget replaced through deleteLater would
        // be gone and its QPointer null, so these comparisons prove the widgets were kept.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(row(view, 0), rowA.data());
        QCOMPARE(row(view, 1), rowB.data());
        QCOMPARE(shownName(rowB), QStringLiteral("Meeting Room 2"));
        // The row connects with what it shows.
        QSignalSpy clicked(rowB.data(), &KestroDeviceItemWidget::connect_device);
        QTest::mouseClick(connectButton(rowB), Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        // connect_device carries ip, isWindow, name and havePassword. Flags "200" give a window
        // and no password, and the name is the renamed one the row now shows.
        QCOMPARE(clicked.at(0), (QVariantList{B.ip, true, QStringLiteral("Meeting Room 2"), false}));
    }

    void renamingFloodKeepsOneRow()
    {
        // One address with a fresh name in every reply: one record and one
        // row throughout, the same widget, showing the latest name.
        KestroDeviceListView view;
        merge(view, {A});
        QPointer<KestroDeviceItemWidget> first = row(view, 0);
        // Two thousand batches, each naming B's address twice; only the last name of the last
        // batch, "Again 1999", may remain.
        for (int i = 0; i < 2000; ++i)
            merge(view,
                  {device(QStringLiteral("Flood %1").arg(i), B.ip), device(QStringLiteral("Again %1").arg(i), B.ip)});
        QCOMPARE(rows(view), (Batch{A, device("Again 1999", B.ip)}));
        QCOMPARE(row(view, 0), first.data());
        QCOMPARE(shownName(row(view, 1)), QStringLiteral("Again 1999"));
        // Ageing sees the latest record of each address, and only that.
        view.removeStaleDevices();
        QCOMPARE(rows(view), (Batch{A, device("Again 1999", B.ip)}));
    }

    void listIsBounded()
    {
        const QSharedPointer<LogCapture> log = LogCapture::install();
        KestroDeviceListView view;
        Batch many;
        for (int i = 0; i < KestroDeviceListView::MaxDevices + 100; ++i)
            many << device(QStringLiteral("Panel %1").arg(i),
                           QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1));
        merge(view, many);
        QCOMPARE(view.count(), KestroDeviceListView::MaxDevices);
        // The full list keeps the first MaxDevices in arrival order.
        QCOMPARE(rows(view), many.mid(0, KestroDeviceListView::MaxDevices));
        // Left out with a line now and then, not one each.
        const QStringList lines = log->matching(QStringLiteral("device list full"));
        // One line covers all 100 left out, and it names the first address dropped.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(many.at(KestroDeviceListView::MaxDevices).ip), qPrintable(lines.first()));

        // A listed receiver still gets its news; a new one still has to wait.
        const DeviceInfo renamed = device(QStringLiteral("Panel 0, renamed"), many.first().ip);
        merge(view, {renamed, many.last()});
        QCOMPARE(view.count(), KestroDeviceListView::MaxDevices);
        // The rename still replaces record 0 while the list is full.
        QCOMPARE(view.devices().first(), renamed);
        QVERIFY(!view.devices().contains(many.last()));

        // A new search starts over.
        view.clearDevices();
        merge(view, {many.last()});
        QCOMPARE(rows(view), (Batch{many.last()}));
    }

    void clearThenTheNextBatchRebuilds()
    {
        KestroDeviceListView view;
        merge(view, {A, B, C});
        QPointer<KestroDeviceItemWidget> rowA = row(view, 0);
        view.clearDevices();
        // The deferred deletes are flushed so that rowA turns null if clearing removed its widget
        // through deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(view.count(), 0);
        QVERIFY(rowA.isNull());
        merge(view, {C, A, B});
        // After a clear, the order follows the new batch alone, not the old one.
        QCOMPARE(rows(view), (Batch{C, A, B}));
    }

    void ageingDropsReceiversNotSeenSincePreviousPass()
    {
        KestroDeviceListView view;
        merge(view, {A, B, C});
        // The first pass keeps everything because all three arrived since the start. The next
        // merge sees only C and A, so the second pass drops B.
        view.removeStaleDevices();
        QCOMPARE(rows(view), (Batch{A, B, C}));
        merge(view, {C, A});
        view.removeStaleDevices();
        QCOMPARE(rows(view), (Batch{A, C}));
        // Neighbours on both sides of a removal go.
        view.removeStaleDevices();
        QCOMPARE(view.count(), 0);
    }

    void nullBatchIsIgnored()
    {
        KestroDeviceListView view;
        // A null batch is accepted and adds nothing.
        view.updateDevices(nullptr);
        QCOMPARE(view.count(), 0);
    }

    void listSettings()
    {
        KestroDeviceListView view;
        QCOMPARE(view.selectionMode(), QAbstractItemView::NoSelection);
        QCOMPARE(view.focusPolicy(), Qt::NoFocus);
        QCOMPARE(view.verticalScrollBar()->contextMenuPolicy(), Qt::NoContextMenu);
        QCOMPARE(view.styleSheet(), QStringLiteral("QListWidget::item { border-bottom: 1px solid #F0F0F0; }"));
    }

    void rowShowsNameAndButton_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short") << QStringLiteral("TV") << false;
        QTest::newRow("wider than the row") << QString(60, QLatin1Char('W')) << true;
        QTest::newRow("wide characters") << QString(40, QChar(0x4F1A)) << true;
        // Even narrow characters at the longest allowed length overflow the row, so they are
        // elided.
        QTest::newRow("longest name") << QString(DeviceInfo::MaxNameLength, QLatin1Char('i')) << true;
        // A name comes off the network: markup in it is shown, not obeyed.
        QTest::newRow("markup") << QStringLiteral("<b>TV</b><img src=\"x\">") << false;
    }

    void rowShowsNameAndButton()
    {
        QFETCH(QString, name);
        QFETCH(bool, elided);
        KestroDeviceItemWidget widget(nullptr, device(name, "192.168.1.30"));
        // The fixed size and title come from the row's form.
        QCOMPARE(widget.size(), QSize(471, 80));
        QCOMPARE(widget.windowTitle(), QStringLiteral("Form"));
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QCOMPARE(connectButton(&widget)->text(), QStringLiteral("Connect"));
        const QLabel *label = widget.findChild<QLabel *>(QStringLiteral("name"));
        const QWidget *button = connectButton(&widget);
        for (const QWidget *w : {static_cast<const QWidget *>(label), button}) {
            QCOMPARE(w->font().pixelSize(), 22);
            QCOMPARE(w->font().weight(), int(QFont::Normal));
        }
        QCOMPARE(label->textFormat(), Qt::PlainText);
        const int shown = QFontMetrics(label->font()).horizontalAdvance(label->text());
        // The shown text must fit both the 310-pixel elide width at scale 1 and the label's own
        // contents width.
        QVERIFY2(shown <= 310 && shown <= label->contentsRect().width(), qPrintable(QString::number(shown)));
        // A name counts as elided exactly when the label's text differs from it, and elided text
        // ends in an ellipsis (U+2026).
        QCOMPARE(label->text() != name, elided);
        if (elided)
            QVERIFY(label->text().endsWith(QChar(0x2026)));
        // The name takes its share of the row, whatever its length.
        KestroDeviceItemWidget shortName(nullptr, device("TV", "192.168.1.31"));
        shortName.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shortName));
        // A short name gives the label and the button the same geometry, so layout does not depend
        // on name length.
        QCOMPARE(label->geometry(), shortName.findChild<QLabel *>(QStringLiteral("name"))->geometry());
        QCOMPARE(button->geometry(), connectButton(&shortName)->geometry());
    }

    void rowWithoutAVisibleNameShowsTheAddress_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        // As a receiver sends them, through the parser the rows are fed by.
        QTest::newRow("right-to-left override") << QByteArray("a:TV\u202Egnp.exe\u202C Lounge:c:d:e:f=0")
                                                << QStringLiteral("TVgnp.exe Lounge");
        QTest::newRow("direction controls alone") << QByteArray("a:\u202E\u2067\u200F:c:d:e:f=0")
                                                  << QStringLiteral("192.168.1.30");
        QTest::newRow("zero-width characters") << QByteArray("a:\u200B\u2060\uFEFF:c:d:e:f=0")
                                               << QStringLiteral("192.168.1.30");
        QTest::newRow("blanks") << QByteArray("a:   :c:d:e:f=0") << QStringLiteral("192.168.1.30");
        QTest::newRow("empty") << QByteArray("a::c:d:e:f=0") << QStringLiteral("192.168.1.30");
    }

    void rowWithoutAVisibleNameShowsTheAddress()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        const std::optional<DeviceInfo> info = DeviceInfo::fromDiscoveryReply(reply, QHostAddress("192.168.1.30"));
        QVERIFY(info);
        KestroDeviceListView view;
        merge(view, {*info});
        view.resize(520, 300); // a row of its form's width, as in the window
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        KestroDeviceItemWidget *widget = row(view, 0);
        QCOMPARE(shownName(widget), shown);
        // The window that connects calls it by the same text.
        QSignalSpy connectRequests(&view, &KestroDeviceListView::connect_device_signal);
        QTest::mouseClick(connectButton(widget), Qt::LeftButton);
        QCOMPARE(connectRequests.size(), 1);
        // The third argument of connect_device_signal is the name, so the address stands in as the
        // name there too.
        QCOMPARE(connectRequests.at(0).at(2).toString(), shown);
        // A later record that gives it a name shows the name.
        merge(view, {device("Lounge", info->ip)});
        // The name replaces the address in the same widget.
        QCOMPARE(shownName(widget), QStringLiteral("Lounge"));
    }

    void rowElidesAgainWhenItsWidthChanges()
    {
        KestroDeviceItemWidget widget(nullptr, device(QString(60, QLatin1Char('W')), "192.168.1.30"));
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const QLabel *label = widget.findChild<QLabel *>(QStringLiteral("name"));
        const QFontMetrics metrics(label->font());
        const QString wide = label->text();
        widget.resize(240, 80);
        // The label resizes through layout, so the check waits for it before testing the re-elided
        // text.
        QTRY_VERIFY(label->width() < 200);
        QVERIFY(label->text().size() < wide.size());
        QVERIFY(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width());
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        widget.resize(471, 80);
        // Back at full width, the text returns to exactly what was first shown.
        QTRY_COMPARE(label->text(), wide);
    }

    void rowConnectCarriesTheFlags_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("isWindow");
        QTest::addColumn<bool>("havePassword");
        // With "240" read as hex, bit 0x200 gives the window and bit 0x40 the password; "zz" and
        // an empty string give neither.
        QTest::newRow("240") << "240" << true << true;
        QTest::newRow("200") << "200" << true << false;
        QTest::newRow("40") << "40" << false << true;
        QTest::newRow("not hexadecimal") << "zz" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void rowConnectCarriesTheFlags()
    {
        QFETCH(QString, flags);
        KestroDeviceItemWidget widget(nullptr, device(A.name, A.ip, flags));
        QSignalSpy clicked(&widget, &KestroDeviceItemWidget::connect_device);
        QTest::mouseClick(connectButton(&widget), Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), A.ip);
        QTEST(clicked.at(0).at(1).toBool(), "isWindow");
        QCOMPARE(clicked.at(0).at(2).toString(), A.name);
        QTEST(clicked.at(0).at(3).toBool(), "havePassword");
    }

    void connectWithoutPasswordAsksNothing_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("isWindow");
        QTest::newRow("200") << "200" << true;
        QTest::newRow("zz") << "zz" << false;
    }

    void connectWithoutPasswordAsksNothing()
    {
        QFETCH(QString, flags);
        QFETCH(bool, isWindow);
        KestroDeviceListView view;
        merge(view, {device(A.name, A.ip, flags)});
        QSignalSpy connectRequests(&view, &KestroDeviceListView::connect_device_signal);
        bool asked = false;
        // The driver clicks Close only if a dialog opens, so asked staying false shows that no
        // modal loop ran.
        ModalDriver driver([&] {
            asked = true;
            clickClose(activeDialog());
        });
        QTest::mouseClick(connectButton(row(view, 0)), Qt::LeftButton);
        QVERIFY(!asked);
        QCOMPARE(connectRequests.size(), 1);
        // The view's signal carries three arguments: ip, isWindow and name.
        QCOMPARE(connectRequests.at(0), (QVariantList{A.ip, isWindow, A.name}));
    }

    void connectThroughThePasswordCheck()
    {
        ReceiverSimulator sim;
        QVERIFY2(sim.start({"--password", "123456"}), qPrintable(sim.output()));
        KestroDeviceListView view;
        // Flags "240" mark a window that needs a password, so pressing Connect opens the dialog.
        const DeviceInfo receiver = device("Board Room", sim.bindAddress(), "240");
        merge(view, {A, receiver});
        QSignalSpy connectRequests(&view, &KestroDeviceListView::connect_device_signal);

        // A wrong password keeps the dialog open; closing it asks nothing.
        bool refused = false;
        {
            ModalDriver driver([&] {
                BrivanoPasswordDialog *dialog = activeDialog();
                QVERIFY(dialog);
                type(dialog, "654321");
                // The check answers asynchronously, so the hint is awaited rather than read at
                // once.
                QTRY_COMPARE(hint(dialog), QStringLiteral("Password error!"));
                QVERIFY(dialog->isVisible());
                refused = true;
                clickClose(dialog);
            });
            QTest::mouseClick(connectButton(row(view, 1)), Qt::LeftButton);
        }
        QVERIFY(refused);
        QCOMPARE(connectRequests.size(), 0);
        QCOMPARE(rows(view), (Batch{A, receiver}));

        // Pressed again: the same dialog, from a clean page; the right
        // password leads to the connect request.
        BrivanoPasswordDialog *first = nullptr;
        {
            ModalDriver driver([&] {
                first = activeDialog();
                QVERIFY(first);
                // Six empty boxes show that the reopened dialog starts from a cleared page.
                QCOMPARE(boxes(first), (QStringList{"", "", "", "", "", ""}));
                type(first, "123456");
            });
            QTest::mouseClick(connectButton(row(view, 1)), Qt::LeftButton);
        }
        QCOMPARE(connectRequests.size(), 1);
        QCOMPARE(connectRequests.at(0), (QVariantList{receiver.ip, true, receiver.name}));
        // The simulator logged two connect records, one for each password tried.
        QCOMPARE(sim.records("text", "connect").size(), 2);

        {
            BrivanoPasswordDialog *again = nullptr;
            ModalDriver driver([&] {
                again = activeDialog();
                clickClose(again);
            });
            QTest::mouseClick(connectButton(row(view, 1)), Qt::LeftButton);
            // The third press brings up the same dialog object as the second.
            QCOMPARE(again, first);
        }
        QCOMPARE(connectRequests.size(), 1);
    }

    void rowRenamedWhileItsPasswordIsAsked()
    {
        // Discovery batches keep arriving while the dialog runs its loop; one
        // that renames the receiver updates the row whose button opened the
        // dialog. The connection goes ahead for what was pressed.
        ReceiverSimulator sim;
        QVERIFY2(sim.start(), qPrintable(sim.output()));
        KestroDeviceListView view;
        // Flags "40" ask for a password but mark no window, so isWindow is false in the request.
        const DeviceInfo receiver = device("Board Room", sim.bindAddress(), "40");
        merge(view, {receiver});
        QPointer<KestroDeviceItemWidget> pressed = row(view, 0);
        QSignalSpy connectRequests(&view, &KestroDeviceListView::connect_device_signal);
        ModalDriver driver([&] {
            // This merge runs inside the dialog's modal loop, as discovery batches do.
            merge(view, {device("Board Room (renamed)", receiver.ip, "40")});
            QCOMPARE(shownName(pressed), QStringLiteral("Board Room (renamed)"));
            type(activeDialog(), "111111");
        });
        QTest::mouseClick(connectButton(pressed), Qt::LeftButton);
        QCOMPARE(connectRequests.size(), 1);
        // The request carries the name that was pressed, not the name the row shows now.
        QCOMPARE(connectRequests.at(0), (QVariantList{receiver.ip, false, receiver.name}));
        // The rename kept the same widget, and the list still has one row.
        QCOMPARE(row(view, 0), pressed.data());
        QCOMPARE(view.count(), 1);
    }
};

QTEST_MAIN(TestDeviceList)
#include "tst_devicelist.moc"
