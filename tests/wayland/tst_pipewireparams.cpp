// The format a PipeWire consumer offers: any size by default (1920 x 1080
// preferred), or exactly the size asked for, which a virtual monitor takes
// as its own; the rest of the offer is the same either way.
#include "PipeWireParams.h"

#include <spa/param/format.h>
#include <spa/param/video/format.h>
#include <spa/pod/iter.h>
#include <spa/pod/parser.h>

#include <QtTest>

namespace {

struct SizeOffer
{
    uint32_t choice = SPA_CHOICE_None;
    spa_rectangle preferred{};
    spa_rectangle min{};
    spa_rectangle max{};
};

// Reads the size property through spa_pod_get_values, which yields the choice kind and its values;
// for a Range the values are the default, then the minimum and the maximum, so rects[0] is the
// preferred size. A format with no size property, or one whose values are not rectangles, gives
// the default SizeOffer: choice None and all rectangles zero.
SizeOffer sizeOf(const spa_pod *format)
{
    SizeOffer offer;
    const spa_pod_prop *prop = spa_pod_find_prop(format, nullptr, SPA_FORMAT_VIDEO_size);
    if (!prop)
        return offer;
    uint32_t count = 0;
    uint32_t choice = 0;
    const spa_pod *values = spa_pod_get_values(&prop->value, &count, &choice);
    if (values->type != SPA_TYPE_Rectangle || count == 0)
        return offer;
    const auto *rects = static_cast<const spa_rectangle *>(SPA_POD_BODY_CONST(values));
    offer.choice = choice;
    offer.preferred = rects[0];
    // Minimum and maximum stay zero unless the offer is a Range carrying all three values, so a
    // fixed size reads as choice None with only preferred set.
    if (choice == SPA_CHOICE_Range && count >= 3) {
        offer.min = rects[1];
        offer.max = rects[2];
    }
    return offer;
}

// Compares media type, subtype, pixel format and framerate byte for byte, so any difference in a
// choice or its values counts. A key missing from either format gives false.
bool sameExceptSize(const spa_pod *a, const spa_pod *b)
{
    for (const uint32_t key : {uint32_t(SPA_FORMAT_mediaType), uint32_t(SPA_FORMAT_mediaSubtype),
                               uint32_t(SPA_FORMAT_VIDEO_format), uint32_t(SPA_FORMAT_VIDEO_framerate)}) {
        const spa_pod_prop *pa = spa_pod_find_prop(a, nullptr, key);
        const spa_pod_prop *pb = spa_pod_find_prop(b, nullptr, key);
        // Sizes are compared first, so memcmp never reads past the end of the shorter value.
        if (!pa || !pb || SPA_POD_SIZE(&pa->value) != SPA_POD_SIZE(&pb->value)
            || memcmp(&pa->value, &pb->value, SPA_POD_SIZE(&pa->value)) != 0)
            return false;
    }
    return true;
}

} // namespace

class TestPipeWireParams : public QObject
{
    Q_OBJECT

private slots:
    void anySizeByDefault()
    {
        uint8_t room[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(room, sizeof room);
        const spa_pod *format = PipeWireParams::enumFormat(&b);
        QVERIFY(format);
        const SizeOffer offer = sizeOf(format);
        // With no size given the offer is a Range from 1 to 16384 wide, defaulting to 1920 x 1080.
        QCOMPARE(offer.choice, uint32_t(SPA_CHOICE_Range));
        QCOMPARE(offer.preferred.width, 1920u);
        QCOMPARE(offer.preferred.height, 1080u);
        QCOMPARE(offer.min.width, 1u);
        QCOMPARE(offer.max.width, 16384u);
        // An empty size is the same offer.
        uint8_t room2[1024];
        spa_pod_builder b2 = SPA_POD_BUILDER_INIT(room2, sizeof room2);
        const spa_pod *empty = PipeWireParams::enumFormat(&b2, 0, 0);
        QVERIFY(empty);
        // A 0 x 0 request must give the same bytes as no request at all, not just an equal size
        // offer.
        QCOMPARE(SPA_POD_SIZE(empty), SPA_POD_SIZE(format));
        QVERIFY(memcmp(empty, format, SPA_POD_SIZE(format)) == 0);
    }

    void exactlyTheSizeAskedFor()
    {
        uint8_t any[1024];
        spa_pod_builder ba = SPA_POD_BUILDER_INIT(any, sizeof any);
        const spa_pod *anySize = PipeWireParams::enumFormat(&ba);
        uint8_t room[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(room, sizeof room);
        const spa_pod *format = PipeWireParams::enumFormat(&b, 1280, 720);
        QVERIFY(format);
        const SizeOffer offer = sizeOf(format);
        QCOMPARE(offer.choice, uint32_t(SPA_CHOICE_None));
        QCOMPARE(offer.preferred.width, 1280u);
        QCOMPARE(offer.preferred.height, 720u);
        // Only the size may differ between the fixed and the open offer.
        QVERIFY(sameExceptSize(format, anySize));
    }

    void tooLargeIsAnySize()
    {
        uint8_t room[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(room, sizeof room);
        // 20000 is wider than the 16384 the open range allows, so the test expects the Range offer
        // rather than a fixed size.
        const spa_pod *format = PipeWireParams::enumFormat(&b, 20000, 1080);
        QVERIFY(format);
        QCOMPARE(sizeOf(format).choice, uint32_t(SPA_CHOICE_Range));
    }

    void noRoomGivesNull()
    {
        // Sixteen bytes cannot hold the format, and the test expects a null pointer rather than a
        // partly built format.
        uint8_t room[16];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(room, sizeof room);
        QVERIFY(!PipeWireParams::enumFormat(&b, 1920, 1080));
    }
};

QTEST_GUILESS_MAIN(TestPipeWireParams)

#include "tst_pipewireparams.moc"
