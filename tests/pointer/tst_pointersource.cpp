// Where the pointer's position comes from, by source and by what the cast
// stream has told: the X server's pointer whatever the stream says; the
// stream's newest position, and nothing before it or without a stream.
#include "DesktopPointer.h"
#include "PointerSource.h"

#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Lets the enum go into QTest data columns; Stream gets the same declaration below.
Q_DECLARE_METATYPE(PointerSource::Kind)

namespace {

// None means no DesktopPointer at all, Silent means one that nothing was put to, and Told means
// one that was put to before sampling.
enum class Stream { None, Silent, Told };

// Where the stream says the pointer is: far from the X server's, which the
// test puts at XServerAt.
const QPoint StreamAt(1234, 567);
// The primary size the stream reports; streamEndingForgetsThePosition expects it back unchanged.
const QSize StreamSize(1600, 900);
const QPoint XServerAt(12, 34);

// Opens a connection of its own and makes a GetInputFocus round trip before disconnecting, so the
// warp has landed before any sample is taken; the malloc'd reply is freed.
void warpXPointer(const QPoint &to)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, qint16(to.x()), qint16(to.y()));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

} // namespace

Q_DECLARE_METATYPE(Stream)

class TestPointerSource : public QObject
{
    Q_OBJECT

private slots:
    // Done once, since every row reads XServerAt from the X server.
    void initTestCase() { warpXPointer(XServerAt); }

    // The X-server source ignores the stream, told or not; the cast-stream source is valid only
    // once the stream has put a position.
    void sample_data()
    {
        QTest::addColumn<PointerSource::Kind>("kind");
        QTest::addColumn<Stream>("stream");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QPoint>("position");
        const PointerSource::Kind x = PointerSource::Kind::XServer;
        const PointerSource::Kind cast = PointerSource::Kind::CastStream;
        QTest::newRow("x server, no stream") << x << Stream::None << true << XServerAt;
        QTest::newRow("x server, stream told") << x << Stream::Told << true << XServerAt;
        QTest::newRow("cast stream, none") << cast << Stream::None << false << QPoint();
        QTest::newRow("cast stream, nothing told") << cast << Stream::Silent << false << QPoint();
        QTest::newRow("cast stream, told") << cast << Stream::Told << true << StreamAt;
    }

    void sample()
    {
        QFETCH(PointerSource::Kind, kind);
        QFETCH(Stream, stream);
        QFETCH(bool, valid);
        QFETCH(QPoint, position);
        // Stays null for Stream::None, which is how the source gets no stream at all.
        std::shared_ptr<DesktopPointer> told;
        if (stream != Stream::None)
            told = std::make_shared<DesktopPointer>();
        if (stream == Stream::Told)
            told->put(true, StreamAt, StreamSize);
        const PointerSource source(kind, told);
        const PointerSample sample = source.sample();
        QCOMPARE(sample.valid, valid);
        // An invalid sample's position is not checked.
        if (valid)
            QCOMPARE(sample.position, position);
    }

    // The source holds the shared DesktopPointer, so a put or clear made after its construction
    // changes what it samples. A hidden put is still valid and carries the size; clear() makes the
    // sample invalid.
    void streamEndingForgetsThePosition()
    {
        const auto told = std::make_shared<DesktopPointer>();
        const PointerSource source(PointerSource::Kind::CastStream, told);
        told->put(false, StreamAt, StreamSize);
        QCOMPARE(source.sample().valid, true);
        QCOMPARE(source.sample().visible, false);
        QCOMPARE(source.sample().primarySize, StreamSize);
        told->clear();
        QCOMPARE(source.sample().valid, false);
    }
};

QTEST_GUILESS_MAIN(TestPointerSource)
#include "tst_pointersource.moc"
