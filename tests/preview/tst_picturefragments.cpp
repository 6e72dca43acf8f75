// How the receiver's picture datagrams are read and joined: the header's
// guards and every rule of the reassembly, as fragment sequences.
#include "FragmentHeader.h"
#include "PictureAssembler.h"

#include <QtTest>

namespace {

// One datagram of a test sequence: its header fields, with payload giving the payload's length and
// type 1 unless a row gives another.
struct Fragment
{
    int index;
    int lastIndex;
    int totalSize;
    int payload;
    int type = 1;
};

// Each fragment is filled with a single letter picked by its tag, so fragments differ in content;
// tag 27 gives 'b', since 27 % 26 is 1.
QByteArray payloadOf(int size, int tag)
{
    return QByteArray(size, char('a' + tag % 26));
}

} // namespace

// QTest::addColumn only takes registered metatypes, so without this QVector<Fragment> could not be
// a column.
Q_DECLARE_METATYPE(QVector<Fragment>)

class TestPictureFragments : public QObject
{
    Q_OBJECT

private slots:
    void headerGuards_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("taken");
        // The header claims payloadLength while extra bytes actually follow it. header(11, 10)
        // claims one byte more than is there and is refused. header(4, 10) leaves six trailing
        // bytes and is still taken.
        auto header = [](qint32 payloadLength, int extra) {
            FragmentHeader h;
            h.type = 1;
            h.payloadLength = payloadLength;
            return FragmentHeader::build(h, QByteArray(extra, 'x'));
        };
        QTest::newRow("whole") << header(10, 10) << true;
        QTest::newRow("empty payload") << header(0, 0) << true;
        QTest::newRow("trailing bytes") << header(4, 10) << true;
        // Fewer bytes than a header spans: the payload length is read at offset 36, so a header is
        // at least 40 bytes.
        QTest::newRow("30 bytes") << QByteArray(30, '\0') << false;
        QTest::newRow("payload past the end") << header(11, 10) << false;
        QTest::newRow("negative payload") << header(-1, 10) << false;
        // The largest qint32 is claimed against the ten bytes present.
        QTest::newRow("huge payload") << header(0x7fffffff, 10) << false;
    }

    void headerGuards()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, taken);
        QCOMPARE(FragmentHeader::parse(datagram).has_value(), taken);
    }

    void headerFieldsAreBigEndianAtTheirOffsets()
    {
        // The three spare bytes past the header match the payload length of 3 written at offset
        // 36, so parse accepts the datagram.
        QByteArray datagram(FragmentHeader::Size + 3, '\0');
        const char fields[] = {0, 0, 0, 1};
        datagram.replace(0, 4, fields, 4);
        datagram.replace(16, 4, "\x00\x01\x02\x03", 4);
        // Read as a signed big-endian value, 0xfffffffe is -2; the field at offset 16 gives
        // 0x010203, which is 66051.
        datagram.replace(20, 4, "\xff\xff\xff\xfe", 4);
        datagram.replace(24, 4, "\x00\x00\x00\x07", 4);
        datagram.replace(36, 4, "\x00\x00\x00\x03", 4);
        const std::optional<FragmentHeader> h = FragmentHeader::parse(datagram);
        QVERIFY(h);
        QCOMPARE(h->type, 1);
        QCOMPARE(h->totalSize, 0x010203);
        QCOMPARE(h->index, -2);
        QCOMPARE(h->lastIndex, 7);
        QCOMPARE(h->payloadLength, 3);
    }

    void reassembly_data()
    {
        QTest::addColumn<QVector<Fragment>>("fragments");
        QTest::addColumn<QList<int>>("shown"); // sizes of the pictures handed on
        QTest::addColumn<int>("index");        // the state afterwards
        QTest::addColumn<bool>("valid");
        // The number of bytes the assembler still holds after the last fragment.
        QTest::addColumn<int>("buffered");

        // One picture of three 10-byte fragments, 30 bytes in all; every row starts with it.
        const QVector<Fragment> three{{0, 2, 30, 10}, {1, 2, 30, 10}, {2, 2, 30, 10}};
        QTest::newRow("first picture is never shown") << three << QList<int>{} << 0 << true << 0;
        QTest::newRow("second picture is shown") << three + three << QList<int>{30} << 0 << true << 0;
        QTest::newRow("0 2 1 drops it, the next is shown")
            << three + QVector<Fragment>{{0, 2, 30, 10}, {2, 2, 30, 10}, {1, 2, 30, 10}} + three << QList<int>{30}
            << 0 << true << 0;
        // The three fragments present add up to 30 bytes against the 40 declared, so the picture
        // is dropped.
        QTest::newRow("missing middle fragment: size mismatch, run stays valid")
            << three + QVector<Fragment>{{0, 3, 40, 10}, {1, 3, 40, 10}, {3, 3, 40, 10}} << QList<int>{} << 0 << true
            << 0;
        QTest::newRow("mismatched closing size") << three + QVector<Fragment>{{0, 2, 31, 10}, {1, 2, 31, 10}, {2, 2, 31, 10}}
                                                 << QList<int>{} << 0 << true << 0;
        QTest::newRow("other type changes nothing")
            << three + QVector<Fragment>{{0, 2, 30, 10}, {5, 9, 99, 3, 2}, {1, 2, 30, 10}, {2, 2, 30, 10}}
            << QList<int>{30} << 0 << true << 0;
        // Two fragments never close by rule; the next fragment 0 shows them
        // when they are whole.
        const QVector<Fragment> two{{0, 1, 20, 10}, {1, 1, 20, 10}};
        // The first two-fragment picture is held with 20 bytes and is handed on at the next
        // fragment 0. That picture's own fragment 1 then leaves index 1 and 20 bytes buffered.
        QTest::newRow("two fragments shown at the next picture")
            << three + two + two << QList<int>{20} << 1 << true << 20;
        // The first picture holds 20 bytes against the 25 declared and is dropped at the next
        // fragment 0.
        QTest::newRow("two fragments, one short, dropped")
            << three + QVector<Fragment>{{0, 1, 25, 10}, {1, 1, 25, 10}} + two << QList<int>{} << 1 << true << 20;
        // Two 10-byte single-fragment pictures leave 20 bytes buffered, and neither is handed on.
        QTest::newRow("one-fragment pictures pile up") << three + QVector<Fragment>{{0, 0, 10, 10}, {0, 0, 10, 10}}
                                                       << QList<int>{} << 0 << true << 20;
        QTest::newRow("negative index spoils the run, fragment 0 after it does not resume")
            << three + QVector<Fragment>{{-3, 2, 30, 10}, {0, 2, 30, 10}, {1, 2, 30, 10}, {2, 2, 30, 10}}
            << QList<int>{} << 0 << true << 0;
        // With no run before it, a fragment at INT_MAX followed by index 1 is expected to leave
        // the run invalid.
        QTest::newRow("index at the top of the range")
            << QVector<Fragment>{{0x7fffffff, 2, 30, 10}, {1, 2, 30, 10}} << QList<int>{} << 1 << false << 0;
    }

    void reassembly()
    {
        QFETCH(QVector<Fragment>, fragments);
        QFETCH(QList<int>, shown);
        PictureAssembler assembler;
        QList<int> sizes;
        QByteArray expected;
        int tag = 0;
        for (const Fragment &f : fragments) {
            FragmentHeader header;
            header.type = f.type;
            header.index = f.index;
            header.lastIndex = f.lastIndex;
            header.totalSize = f.totalSize;
            header.payloadLength = f.payload;
            const QByteArray payload = payloadOf(f.payload, tag++);
            // take returns bytes only when a picture is handed on, so sizes lists the lengths in
            // the order the pictures came.
            if (const std::optional<QByteArray> picture = assembler.take(header, payload))
                sizes.append(picture->size());
        }
        QCOMPARE(sizes, shown);
        // The result is cast to int to match the type of the index column.
        QTEST(int(assembler.lastIndexTaken()), "index");
        QTEST(assembler.isRunValid(), "valid");
        QTEST(assembler.bufferedBytes(), "buffered");
    }

    void shownPictureHoldsItsFragmentsInOrder()
    {
        PictureAssembler assembler;
        std::optional<QByteArray> picture;
        // The first round only makes the run valid; the picture comes back from the last take of
        // the second round.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 3; ++i) {
                FragmentHeader header;
                header.type = 1;
                header.index = i;
                header.lastIndex = 2;
                header.totalSize = 6;
                header.payloadLength = 2;
                picture = assembler.take(header, QByteArray(2, char('0' + i)));
            }
        }
        // value_or turns a missing picture into an empty array, so that case fails the comparison
        // rather than throwing.
        QCOMPARE(picture.value_or(QByteArray()), QByteArray("001122"));
    }

    void bufferIsBounded()
    {
        PictureAssembler assembler;
        FragmentHeader header;
        header.type = 1;
        // The other header fields stay as a default FragmentHeader has them; nine takes offer 9
        // MiB in all.
        header.payloadLength = 1 << 20;
        const QByteArray payload(header.payloadLength, 'x');
        for (int i = 0; i < 9; ++i)
            assembler.take(header, payload);
        QVERIFY(assembler.bufferedBytes() <= PictureAssembler::MaxPictureBytes);
        QVERIFY(!assembler.isRunValid());
    }
};

// The test runs with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestPictureFragments)
#include "tst_picturefragments.moc"
