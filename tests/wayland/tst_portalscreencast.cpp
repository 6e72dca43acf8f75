// The screen cast portal and the PipeWire grabber on a headless GNOME
// session (run-test.sh's "wayland" flag): the portal's dialog answered by
// clicks through the compositor's own remote desktop interface, pictures
// that match what the compositor shows, a restore token that skips the
// dialog, a cancelled dialog and a stop while the dialog waits.
#include "ColourWindow.h"
#include "PipeWireGrabber.h"
#include "PortalScreenCast.h"
#include "PortalStart.h"
#include "ShareDialogDriver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <optional>

namespace {

const QSize Screen(1920, 1080);
// How far a colour may stray through the compositor's blending.
const int Tolerance = 3;
const int AppearMs = ShareDialogDriver::AppearMs;

bool near(QRgb a, const QColor &b)
{
    return qAbs(qRed(a) - b.red()) <= Tolerance && qAbs(qGreen(a) - b.green()) <= Tolerance
        && qAbs(qBlue(a) - b.blue()) <= Tolerance;
}

// Off the quadrant centres, where the tests park the pointer.
QPoint samplePoint(int quadrant)
{
    return ColourWindow::quadrantCentre(quadrant, Screen) + QPoint(60, 60);
}

bool showsColours(const QImage &picture)
{
    if (picture.size() != Screen)
        return false;
    for (int q = 0; q < 4; ++q) {
        if (!near(picture.pixel(samplePoint(q)), ColourWindow::Colours[q]))
            return false;
    }
    return true;
}

// Whether anything but the quadrant's colour shows in the square at p.
bool pointerDrawnAt(const QImage &picture, const QPoint &p)
{
    const QColor background = ColourWindow::colourAt(p, Screen);
    for (int y = p.y(); y < p.y() + 12; ++y) {
        for (int x = p.x(); x < p.x() + 12; ++x) {
            if (!near(picture.pixel(x, y), background))
                return true;
        }
    }
    return false;
}

// A screen cast start with the restore token, if any.
struct ScreenCastStart : PortalStart
{
    explicit ScreenCastStart(const QString &token, int timeoutMs = 60000)
        : PortalStart([token, timeoutMs](PortalScreenCast &cast, const StopCheck &stop) {
            return cast.start(PortalScreenCast::Source::Monitor, token, stop, timeoutMs);
        })
    {
    }
};

} // namespace

class TestPortalScreenCast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopWhileDialogIsUp();
    void cancelledDialogIsRefusal();
    void answeredDialogGivesScreenPictures();
    void restoreTokenSkipsDialog();

private:
    bool waitForPicture(PipeWireGrabber &grabber, const std::function<bool(const QImage &)> &good,
                        int timeoutMs = AppearMs);

    ShareDialogDriver m_user;
    ColourWindow m_window;
    QString m_token;
};

void TestPortalScreenCast::initTestCase()
{
    QString why;
    QVERIFY2(m_user.start(&why), qPrintable(why));
    QCOMPARE(m_user.truth().streamSize(), Screen);
    // The pointer off the dialog's middle column.
    QVERIFY(m_user.mutter().movePointer(QPointF(100, 100)));
}

bool TestPortalScreenCast::waitForPicture(PipeWireGrabber &grabber, const std::function<bool(const QImage &)> &good,
                                          int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    int pictures = 0;
    PipeWireGrabber::Status status = PipeWireGrabber::Status::Timeout;
    QImage picture;
    const bool shown = m_window.waitRepainting(
        [&] {
            status = grabber.grab();
            if (status == PipeWireGrabber::Status::Ended || status == PipeWireGrabber::Status::Error)
                return true;
            if (status == PipeWireGrabber::Status::Ok)
                ++pictures;
            picture = ShareDialogDriver::pictureOf(grabber);
            return good(picture);
        },
        timeoutMs);
    if (shown && status != PipeWireGrabber::Status::Ended && status != PipeWireGrabber::Status::Error)
        return true;
    // Whether the stream stalled or the screen never showed it: what each
    // capture holds says which.
    const auto samples = [](const QImage &image) {
        QStringList out;
        for (int q = 0; q < 4; ++q)
            out << (image.isNull() ? QStringLiteral("-") : QColor(image.pixel(samplePoint(q))).name());
        return out.join(QLatin1Char(' '));
    };
    qWarning() << "after" << clock.elapsed() << "ms:" << pictures << "new pictures, last status" << int(status)
               << "size" << picture.size() << "samples" << samples(picture) << "; the compositor shows"
               << samples(m_user.screen()) << "; the window is" << (m_window.isExposed() ? "exposed" : "not exposed")
               << m_window.geometry();
    return false;
}

void TestPortalScreenCast::stopWhileDialogIsUp()
{
    const QString backend = busNameOwner(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"));
    QVERIFY(!backend.isEmpty());
    {
        ScreenCastStart start{QString()};
        QVERIFY2(m_user.waitForDialog(), "no dialog");
        QElapsedTimer stopped;
        stopped.start();
        start.stop = true;
        QVERIFY(start.finish(10000));
        const qint64 ms = stopped.elapsed();
        qInfo() << "start returned" << ms << "ms after the stop";
        QCOMPARE(start.result(), PortalScreenCast::Result::Stopped);
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    }
    // The session was closed, and the dialog with it, and the portal's
    // backend is still there for the next request (closing the request as
    // well made it crash at once).
    QVERIFY2(m_user.waitForNoDialog(), "the dialog stayed");
    QTest::qWait(500);
    QCOMPARE(busNameOwner(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome")), backend);
}

void TestPortalScreenCast::cancelledDialogIsRefusal()
{
    ScreenCastStart start{QString()};
    const std::optional<ShareDialog> dialog = m_user.waitForDialog();
    QVERIFY2(dialog, "no dialog");
    qInfo() << "dialog" << dialog->frame << "cancel at" << dialog->cancel;
    QVERIFY(m_user.mutter().click(dialog->cancel));
    QElapsedTimer clicked;
    clicked.start();
    QVERIFY(start.finish(10000));
    const qint64 ms = clicked.elapsed();
    qInfo() << "refusal" << ms << "ms after the click";
    QCOMPARE(start.result(), PortalScreenCast::Result::Refused);
    QVERIFY2(ms < 2000, qPrintable(QString::number(ms)));
    QVERIFY(start.cast.streams().empty());
    QVERIFY(m_user.waitForNoDialog());
}

void TestPortalScreenCast::answeredDialogGivesScreenPictures()
{
    QElapsedTimer clock;
    clock.start();
    ScreenCastStart start{QString()};
    std::optional<ShareDialog> dialog = m_user.waitForDialog();
    QVERIFY2(dialog, "no dialog");
    qInfo() << "dialog after" << clock.elapsed() << "ms:" << dialog->frame << "row at" << dialog->firstRow
            << "share at" << dialog->share;
    dialog = m_user.chooseMonitor(*dialog);
    QVERIFY2(dialog, "choosing the monitor did not enable Share");
    QVERIFY(m_user.mutter().click(dialog->share));
    QVERIFY(start.finish(AppearMs));
    qInfo() << "start with the dialog took" << clock.elapsed() << "ms";
    QCOMPARE(start.result(), PortalScreenCast::Result::Started);
    PortalScreenCast &cast = start.cast;
    QCOMPARE(int(cast.streams().size()), 1);
    QCOMPARE(cast.streams().front().size, Screen);
    QCOMPARE(cast.streams().front().position, QPoint(0, 0));
    QCOMPARE(cast.cursorMode(), PortalScreenCast::CursorMode::Metadata);
    QVERIFY(!cast.restoreToken().isEmpty());
    m_token = cast.restoreToken();

    UniqueFd remote = cast.openPipeWireRemote({});
    QVERIFY(remote.isValid());
    PipeWireGrabber grabber(std::move(remote), cast.streams().front().nodeId);
    QVERIFY(grabber.start(AppearMs));
    QCOMPARE(grabber.streamSize(), Screen);

    // What the portal's stream shows is what the compositor shows.
    m_user.mutter().movePointer(QPointF(300, 200));
    m_window.showFullScreen();
    QVERIFY2(waitForPicture(grabber, showsColours), "the window's colours never came");
    QVERIFY(waitForPicture(m_user.truth(), showsColours));
    // The two streams' newest pictures may be a frame apart while the
    // window settles on a busy machine: they must come to agree everywhere.
    QString mismatch;
    const auto agree = [&] {
        const QImage picture = ShareDialogDriver::pictureOf(grabber);
        const QImage truth = m_user.screen();
        for (int y = 5; y < Screen.height(); y += 97) {
            for (int x = 3; x < Screen.width(); x += 131) {
                if (QRect(290, 190, 60, 60).contains(x, y))
                    continue;
                if (!near(picture.pixel(x, y), QColor(truth.pixel(x, y)))) {
                    mismatch = QStringLiteral("%1,%2").arg(x).arg(y);
                    return false;
                }
            }
        }
        return true;
    };
    QVERIFY2(waitForPicture(grabber, [&](const QImage &) { return agree(); }, 5000), qPrintable(mismatch));

    // The pointer from the stream's metadata, drawn in and taken out again.
    // Moved once the window is up, which gives it its image: on a busy
    // machine the window may come after the pointer entered its place.
    QVERIFY(m_user.mutter().movePointer(QPointF(310, 210)));
    QVERIFY(m_user.mutter().movePointer(QPointF(300, 200)));
    QVERIFY2(waitForPicture(grabber, [](const QImage &p) { return pointerDrawnAt(p, QPoint(300, 200)); }),
             "no pointer drawn");
    grabber.setDrawCursor(false);
    grabber.grab();
    QVERIFY(!pointerDrawnAt(ShareDialogDriver::pictureOf(grabber), QPoint(300, 200)));
    grabber.setDrawCursor(true);
    QVERIFY(m_user.mutter().movePointer(QPointF(1400, 300)));
    QVERIFY2(waitForPicture(grabber,
                            [](const QImage &p) {
                                return pointerDrawnAt(p, QPoint(1400, 300)) && !pointerDrawnAt(p, QPoint(300, 200));
                            }),
             "the pointer did not move");

    // A changing screen: pictures flow. The stream's thread counts them, so
    // the test's thread only runs the window (the rate is for the report).
    m_window.setAnimated(true);
    const uint64_t portalBefore = grabber.picturesReceived();
    const uint64_t truthBefore = m_user.truth().picturesReceived();
    QElapsedTimer animated;
    animated.start();
    QTest::qWait(3000);
    const double seconds = animated.elapsed() / 1000.0;
    const uint64_t portalPictures = grabber.picturesReceived() - portalBefore;
    qInfo("pictures a second while animating: portal stream %.1f, compositor's own %.1f",
          portalPictures / seconds, (m_user.truth().picturesReceived() - truthBefore) / seconds);
    QVERIFY(portalPictures >= 3);

    // A still screen: the grab times out and the last picture stays.
    m_window.setAnimated(false);
    QVERIFY(waitForPicture(grabber, showsColours));
    QElapsedTimer still;
    still.start();
    PipeWireGrabber::Status status = PipeWireGrabber::Status::Ok;
    while (status != PipeWireGrabber::Status::Timeout && still.elapsed() < AppearMs) {
        QCoreApplication::processEvents();
        status = grabber.grab();
    }
    QCOMPARE(status, PipeWireGrabber::Status::Timeout);
    QVERIFY(showsColours(ShareDialogDriver::pictureOf(grabber)));
}

void TestPortalScreenCast::restoreTokenSkipsDialog()
{
    QVERIFY2(!m_token.isEmpty(), "needs the token of the answered dialog");
    QElapsedTimer clock;
    clock.start();
    // No click: a dialog would keep Start waiting into the time-out.
    ScreenCastStart start(m_token, 15000);
    QVERIFY(start.finish(AppearMs));
    qInfo() << "start with the restore token took" << clock.elapsed() << "ms";
    QCOMPARE(start.result(), PortalScreenCast::Result::Started);
    QVERIFY(!start.cast.restoreToken().isEmpty());

    PipeWireGrabber grabber(start.cast.openPipeWireRemote({}), start.cast.streams().front().nodeId);
    QVERIFY(grabber.start(AppearMs));
    QVERIFY(waitForPicture(grabber, showsColours));
}

int main(int argc, char *argv[])
{
    // A full-screen window needs no frame; Qt would draw one itself.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    QGuiApplication app(argc, argv);
    TestPortalScreenCast test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_portalscreencast.moc"
