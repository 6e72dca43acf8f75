/*
 * Tests PlistBudget, which screens binary property lists before parsing. Its check returns an
 * empty string to admit input, or a reason to refuse it. Admitted rows must also parse with
 * libplist. Refused rows are hand-built with RawBinaryPlist or made by patching trailer fields of
 * a valid reply. Among them are shared-reference bombs, cycles, excess depth and out-of-range
 * offsets. Another test covers parseAudioSetupReply on a bomb and a case where only the node count
 * stops the bomb.
 */
#include "AudioSetupReply.h"
#include "PlistBudget.h"
#include "RawBinaryPlist.h"
#include "SessionPlist.h"

#include <plist/plist.h>

#include <QtTest>

namespace {

// A well-formed reply as libplist writes it; equal values share one object.
QByteArray libplistReply()
{
    AudioSetupReply reply;
    reply.dataPort = 51070;
    reply.controlPort = 51070;
    reply.mousePort = 51050;
    return reply.body();
}

QByteArray ref(int index)
{
    // A one-byte object reference, matching lists whose references are one byte wide.
    return QByteArray(1, char(index));
}

// Arrays that each hold `width` references to the next, `levels` deep.
QByteArray nestedArrays(int levels, int width)
{
    // Object i is an array of width references, all to object i+1, and a last one-byte object ends
    // the chain. With 8 levels of width 2, unfolding gives 255 arrays and 256 leaf visits, 511
    // nodes in all.
    RawBinaryPlist list;
    for (int i = 0; i < levels; ++i)
        list.add(char(0xA0 | width) + QByteArray(width, char(i + 1)));
    list.add(QByteArray("\x09", 1));
    return list.bytes();
}

QByteArray twoArraysInACycle()
{
    // Object 0 refers to object 1 and object 1 back to object 0, so unfolding never ends.
    RawBinaryPlist list;
    list.add("\xA1" + ref(1));
    list.add("\xA1" + ref(0));
    return list.bytes();
}

// The list holds two objects: target 0 makes the array contain itself, 1 points at the leaf, and 2
// is past the end.
QByteArray arrayReferring(int target)
{
    RawBinaryPlist list;
    list.add("\xA1" + ref(target));
    list.add(QByteArray("\x09", 1));
    return list.bytes();
}

// Writes a big-endian number over bytes of a list.
QByteArray patched(QByteArray bytes, int at, quint64 value, int width)
{
    // Writes the most significant byte first; value 0x0102 with width 2 sets bytes[at] to 0x01 and
    // bytes[at+1] to 0x02.
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char((value >> (8 * (width - 1 - i))) & 0xFF);
    return bytes;
}

int trailer(const QByteArray &bytes)
{
    // Start of the fixed 32-byte binary plist trailer, whose fields the refusal rows patch at
    // fixed offsets.
    return bytes.size() - 32;
}

} // namespace

class PlistBudgetTest : public QObject
{
    Q_OBJECT

private slots:
    void admits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("machine information") << buildMachinePlist(
            {QStringLiteral("会议室"), QStringLiteral("10.0.0.5"), QStringLiteral("aa:bb"), QStringLiteral("1.0"), true});
        QTest::newRow("audio set-up") << buildAudioPlist();
        QTest::newRow("reply with shared values") << libplistReply();
        // Sharing as such is fine while the expansion stays small.
        QTest::newRow("shared arrays, 8 levels") << nestedArrays(8, 2);
        // Exactly DefaultMaxDepth levels must pass; one more level is refused below.
        QTest::newRow("nesting at the limit") << nestedArrays(PlistBudget::DefaultMaxDepth, 1);
        QTest::newRow("long string") << [] {
            RawBinaryPlist list;
            // The declared length matches the 256 bytes that follow, so this long string is
            // well-formed.
            list.add(QByteArray("\x5F\x11\x01\x00", 4) + QByteArray(256, 'x'));
            return list.bytes();
        }();
    }
    void admits()
    {
        QFETCH(QByteArray, bytes);
        // An empty reason means the input is admitted; libplist must then also produce a root.
        QCOMPARE(PlistBudget().check(bytes), QString());
        plist_t root = nullptr;
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
        QVERIFY(root);
        plist_free(root);
    }

    void refuses_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = libplistReply();
        const int t = trailer(good);
        QTest::newRow("shared-reference bomb") << RawBinaryPlist::sharedArrayBomb(40);
        // Twelve levels of width 2 unfold to 4095 arrays and 4096 leaf visits, 8191 nodes, just
        // past the budget that 8 levels stay under.
        QTest::newRow("bomb just over the budget") << nestedArrays(12, 2);
        QTest::newRow("nested too deep") << nestedArrays(PlistBudget::DefaultMaxDepth + 1, 1);
        QTest::newRow("array containing itself") << arrayReferring(0);
        QTest::newRow("two arrays in a cycle") << twoArraysInACycle();
        QTest::newRow("reference out of range") << arrayReferring(2);
        QTest::newRow("truncated trailer") << good.left(good.size() - 1);
        QTest::newRow("header only") << QByteArray("bplist00");
        QTest::newRow("not bplist00") << patched(good, 0, 'X', 1);
        // The object-count field at t+8 is set to 2^40, far beyond what the bytes could hold.
        QTest::newRow("huge object count") << patched(good, t + 8, quint64(1) << 40, 8);
        QTest::newRow("object count over the budget") << patched(good, t + 8, PlistBudget::DefaultMaxNodes + 1, 8);
        QTest::newRow("top object out of range") << patched(good, t + 16, 1000, 8);
        QTest::newRow("offset table past the end") << patched(good, t + 24, quint64(good.size()), 8);
        // An all-ones offset would wrap around when added to any position.
        QTest::newRow("offset table offset wraps") << patched(good, t + 24, ~quint64(0), 8);
        QTest::newRow("reference size 0") << patched(good, t + 7, 0, 1);
        QTest::newRow("offset into the table") << [] {
            QByteArray bytes = arrayReferring(1);
            // arrayReferring(1) has a 2-entry, 1-byte offset table just before the trailer; the
            // second entry is set to the table's own position, so that object would be read from
            // the table.
            const quint64 table = quint64(bytes.size() - 32 - 2);
            return patched(bytes, int(table) + 1, table, 1);
        }();
        // size-34 is the first offset entry; setting it to 2 points object 0 inside the 8-byte
        // header.
        QTest::newRow("offset into the header") << patched(arrayReferring(1), int(arrayReferring(1).size()) - 34, 2, 1);
        QTest::newRow("string past the object area") << [] {
            RawBinaryPlist list;
            // The declared string length is far larger than the bytes that follow.
            list.add("\x5F\x12\x7F\xFF\xFF\xFF" "abc");
            return list.bytes();
        }();
        QTest::newRow("dictionary past the object area") << [] {
            RawBinaryPlist list;
            // The declared entry count needs far more references than the list contains.
            list.add(QByteArray("\xDF\x13\x40\x00\x00\x00\x00\x00\x00\x00", 10) + ref(0));
            return list.bytes();
        }();
        QTest::newRow("unknown marker") << [] {
            RawBinaryPlist list;
            list.add(QByteArray("\xF0", 1));
            return list.bytes();
        }();
    }
    void refuses()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!PlistBudget().check(bytes).isEmpty());
    }

    void audioReplyWithTheBombGivesNoPorts()
    {
        // A refused reply must leave both ports at -1 and give a reason, rather than returning
        // partial data.
        const AudioSetupPorts ports = parseAudioSetupReply(RawBinaryPlist::sharedArrayBomb(40));
        QCOMPARE(ports.dataPort, -1);
        QCOMPARE(ports.mousePort, -1);
        QVERIFY(!ports.problem.isEmpty());
    }

    void bombIsCountedEvenWithoutTheDepthLimit()
    {
        const QByteArray bomb = RawBinaryPlist::sharedArrayBomb(40);
        // A 216-byte input whose sharing would unfold past the node budget.
        QCOMPARE(bomb.size(), 216);
        // With the depth limit raised to 1000, the node count alone must still refuse the bomb.
        QCOMPARE(PlistBudget(PlistBudget::DefaultMaxNodes, 1000).check(bomb), QStringLiteral("more than 4096 nodes"));
    }
};

QTEST_GUILESS_MAIN(PlistBudgetTest)
#include "tst_plistbudget.moc"
