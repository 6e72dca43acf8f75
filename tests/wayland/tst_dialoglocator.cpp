// The dialog locators on real pictures of GNOME 43's portal dialogs, taken
// from the compositor's own capture (tests/wayland/dialogs).
#include "DialogLocator.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Where the saved middle of the screen sits on it.
const QPoint Offset(600, 290);

// Builds a 1920 x 1080 screen from the saved middle of a dialog picture, found under
// CASTWELL_SOURCE_DIR. Everything around the middle gets the colour of the middle's pixel (2, 2),
// and the middle is drawn at Offset. If the file can't be loaded, a null image comes back, which
// each test checks before looking for a dialog.
QImage screenWith(const QString &name)
{
    const QString path = qEnvironmentVariable("CASTWELL_SOURCE_DIR") + QStringLiteral("/tests/wayland/dialogs/") + name;
    const QImage middle(path);
    if (middle.isNull())
        return QImage();
    QImage screen(1920, 1080, QImage::Format_RGB32);
    // GNOME's background around it.
    screen.fill(middle.pixel(2, 2));
    QPainter p(&screen);
    p.drawImage(Offset, middle);
    p.end();
    return screen;
}

// True when both coordinates differ by at most `by`, inclusive; for example, (1170, 415) is near
// (1172, 412) with the default 4.
bool near(const QPoint &a, const QPoint &b, int by = 4)
{
    return qAbs(a.x() - b.x()) <= by && qAbs(a.y() - b.y()) <= by;
}

} // namespace

class TestDialogLocator : public QObject
{
    Q_OBJECT

private slots:
    void remoteDesktopSwitchOff();
    void remoteDesktopSwitchOn_data();
    void remoteDesktopSwitchOn();
    void screenShareIsNotRemoteDesktop();
    void desktopAloneIsNoDialog();
};

void TestDialogLocator::remoteDesktopSwitchOff()
{
    const QImage screen = screenWith(QStringLiteral("remote-desktop-off.png"));
    QVERIFY(!screen.isNull());
    const std::optional<RemoteDesktopDialog> dialog = findRemoteDesktopDialog(screen);
    QVERIFY(dialog);
    // Expected points are in screen coordinates, so they include Offset: a frame corner at (100,
    // 100) in the saved picture is (700, 390) here.
    QCOMPARE(dialog->frame, QRect(700, 390, 520, 300));
    QVERIFY(near(dialog->share, {1172, 412}));
    QVERIFY(near(dialog->cancel, {747, 412}));
    // The switch is 48 x 24: anywhere well inside it takes the click.
    QVERIFY(near(dialog->interaction, {1150, 611}, 10));
    QVERIFY(!dialog->interactionOn);
}

void TestDialogLocator::remoteDesktopSwitchOn_data()
{
    QTest::addColumn<QString>("name");
    // Both rows expect the same switch position and state, so hovering over the row must not
    // change what is found.
    QTest::newRow("pointer away") << QStringLiteral("remote-desktop-on.png");
    QTest::newRow("pointer over the row") << QStringLiteral("remote-desktop-on-hover.png");
}

void TestDialogLocator::remoteDesktopSwitchOn()
{
    QFETCH(QString, name);
    const QImage screen = screenWith(name);
    QVERIFY(!screen.isNull());
    const std::optional<RemoteDesktopDialog> dialog = findRemoteDesktopDialog(screen);
    QVERIFY(dialog);
    // The switch is 48 x 24: anywhere well inside it takes the click.
    QVERIFY(near(dialog->interaction, {1150, 611}, 10));
    QVERIFY(dialog->interactionOn);
}

void TestDialogLocator::screenShareIsNotRemoteDesktop()
{
    const QImage screen = screenWith(QStringLiteral("screen-share.png"));
    QVERIFY(!screen.isNull());
    // The screen-share dialog must be refused by the remote-desktop locator but still found by
    // findShareDialog, with its share button disabled and its first row inside its frame.
    QVERIFY(!findRemoteDesktopDialog(screen));
    const std::optional<ShareDialog> dialog = findShareDialog(screen);
    QVERIFY(dialog);
    QVERIFY(!dialog->shareEnabled);
    QVERIFY(dialog->frame.contains(dialog->firstRow));
}

void TestDialogLocator::desktopAloneIsNoDialog()
{
    // A plain fill with no dialog on it: neither locator may report one.
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(QColor(22, 62, 102));
    QVERIFY(!findShareDialog(screen));
    QVERIFY(!findRemoteDesktopDialog(screen));
}

QTEST_GUILESS_MAIN(TestDialogLocator)

#include "tst_dialoglocator.moc"
