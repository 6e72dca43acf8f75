// What becomes of a whole picture from the receiver: its declared size and
// its scans checked before it is decoded, the decode at the label's size on
// a thread a stop leaves behind, refusals logged once a second, and one
// picture at a time on its way to the window.
#include "BackgroundDecode.h"
#include "FragmentHeader.h"
#include "ImageLoader.h"
#include "JpegScans.h"
#include "LogCapture.h"
#include "PreviewDecoder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray encoded(const QSize &size, const char *format, QColor colour = Qt::red, bool progressive = false)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray progressive(const QSize &size)
{
    return encoded(size, "JPG", Qt::red, true);
}

// A 16 x 16 JPEG whose frame header claims another size: decoding it would
// fill the whole claimed area.
QByteArray declaring(const QSize &declared, QByteArray jpeg = encoded(QSize(16, 16), "JPG"))
{
    int sof = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0)
        sof = jpeg.indexOf(QByteArray("\xff\xc2", 2));
    uchar *frame = reinterpret_cast<uchar *>(jpeg.data()) + sof;
    qToBigEndian<quint16>(quint16(declared.height()), frame + 5);
    qToBigEndian<quint16>(quint16(declared.width()), frame + 7);
    return jpeg;
}

const QByteArray EndOfImage("\xff\xd9", 2);
// A DC first scan of the first component without data: it changes nothing
// and still costs a decoder a pass over the component's blocks.
const QByteArray EmptyScan("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00", 10);

// The picture with bytes put in before its end marker.
QByteArray beforeEnd(QByteArray jpeg, const QByteArray &bytes)
{
    return jpeg.insert(jpeg.lastIndexOf(EndOfImage), bytes);
}

// The encoder's progressive picture, padded with empty scans to that many.
QByteArray withScans(QByteArray jpeg, int scans)
{
    return beforeEnd(jpeg, EmptyScan.repeated(scans - JpegScans::count(jpeg, 1000)));
}

// A segment of a kind a decoder skips by its length (a comment).
QByteArray comment(const QByteArray &text)
{
    QByteArray segment("\xff\xfe\x00\x00", 4);
    qToBigEndian<quint16>(quint16(text.size() + 2), segment.data() + 2);
    return segment + text;
}

// The picture in three fragments, as the receiver sends it.
void feed(ImageLoader &loader, const QByteArray &picture)
{
    const int piece = (picture.size() + 2) / 3;
    for (int i = 0; i < 3; ++i) {
        FragmentHeader header;
        header.type = FragmentHeader::PictureType;
        header.totalSize = picture.size();
        header.index = i;
        header.lastIndex = 2;
        const QByteArray payload = picture.mid(i * piece, piece);
        header.payloadLength = payload.size();
        loader.handleFragment(FragmentHeader::build(header, payload));
    }
}

bool near(QRgb pixel, QColor colour)
{
    return qAbs(qRed(pixel) - colour.red()) < 16 && qAbs(qGreen(pixel) - colour.green()) < 16
        && qAbs(qBlue(pixel) - colour.blue()) < 16;
}

const QString Refused = QStringLiteral("Preview picture refused:");

} // namespace

class TestPreviewPictures : public QObject
{
    Q_OBJECT

    QSharedPointer<LogCapture> log;

private slots:
    void initTestCase() { log = LogCapture::install(); }

    void init() { log->clear(); }

    // decoded: the image's size, empty when the picture is refused; warning:
    // what the one Warn line of a refusal says.
    void decodeOrRefuse_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QString>("warning");
        const QSize none;
        QTest::newRow("picture at the label's size") << encoded({1280, 720}, "JPG") << QSize(960, 540) << QString();
        QTest::newRow("small picture kept small") << encoded({320, 240}, "JPG") << QSize(320, 240) << QString();
        QTest::newRow("4096 x 4096 declared, scaled down")
            << declaring({4096, 4096}) << QSize(960, 540) << QString();
        QTest::newRow("8000 x 8000 declared")
            << declaring({8000, 8000}) << none << QStringLiteral("declared size 8000 x 8000");
        QTest::newRow("one side 4097") << declaring({4097, 16}) << none << QStringLiteral("declared size 4097 x 16");
        QTest::newRow("no height declared") << declaring({640, 0}) << none << QStringLiteral("no size in its header");
        QTest::newRow("start marker only")
            << QByteArray("\xff\xd8\xff\xd9", 4) << none << QStringLiteral("no size in its header");
        QTest::newRow("progressive, the encoder's 10 scans") << progressive({1280, 720}) << QSize(960, 540) << QString();
        QTest::newRow("progressive, 32 scans") << withScans(progressive({1280, 720}), 32) << QSize(960, 540)
                                               << QString();
        QTest::newRow("progressive, 33 scans")
            << withScans(progressive({1280, 720}), 33) << none << QStringLiteral("more than 32 scans");
        // About ten minutes of decoding in 100 KB, refused from its markers.
        QTest::newRow("10000 scans declaring 4096 x 4096")
            << withScans(declaring({4096, 4096}, progressive({16, 16})), 10000) << none
            << QStringLiteral("more than 32 scans");
        // A decoder passes over junk to the next marker and reads the scans
        // it finds there.
        QTest::newRow("33 scan markers in junk between segments")
            << beforeEnd(progressive({1280, 720}), (QByteArray("junk") + EmptyScan).repeated(33)) << none
            << QStringLiteral("more than 32 scans");
        // Skipped by their length, the bytes of a segment are no markers.
        QTest::newRow("scan markers inside a comment")
            << beforeEnd(progressive({1280, 720}), comment(EmptyScan.repeated(40))) << QSize(960, 540) << QString();
        QTest::newRow("scans after the end of the picture")
            << progressive({1280, 720}) + EmptyScan.repeated(40) << QSize(960, 540) << QString();
        QTest::newRow("progressive, cut in its scans")
            << progressive({1280, 720}).left(progressive({1280, 720}).size() * 2 / 3) << QSize(960, 540) << QString();
        QTest::newRow("progressive, cut in its header")
            << progressive({1280, 720}).left(30) << none << QStringLiteral("no size in its header");
        QTest::newRow("PNG") << encoded({320, 240}, "PNG") << none << QStringLiteral("not a JPEG");
        QTest::newRow("garbage") << QByteArray(5000, '\x5a') << none << QStringLiteral("not a JPEG");
        QTest::newRow("nothing") << QByteArray() << none << QStringLiteral("not a JPEG");
    }

    void decodeOrRefuse()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QSize, decoded);
        QFETCH(QString, warning);
        PreviewDecoder decoder;
        QElapsedTimer clock;
        clock.start();
        const PreviewDecoder::Result result = PreviewDecoder::decode(picture, QSize(960, 540));
        decoder.report(result);
        const QImage &image = result.image;
        const QStringList lines = log->matching(Refused);
        if (decoded.isEmpty()) {
            QVERIFY(image.isNull());
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(QLatin1String("WARN ")) && lines.first().contains(warning),
                     qPrintable(lines.first()));
            // Refused from its header or its markers: far from the seconds a
            // decode takes.
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        } else {
            QCOMPARE(image.size(), decoded);
            QVERIFY(lines.isEmpty());
        }
    }

    void aBurstOfRefusalsLogsOneLineASecondWithTheCount()
    {
        PreviewDecoder decoder;
        for (int i = 0; i < 10; ++i) {
            const PreviewDecoder::Result result = PreviewDecoder::decode(declaring({8000, 8000}), QSize(960, 540));
            QVERIFY(result.image.isNull());
            decoder.report(result);
        }
        QCOMPARE(log->matching(Refused).size(), 1);
        QTest::qWait(1100);
        const PreviewDecoder::Result png = PreviewDecoder::decode(encoded({320, 240}, "PNG"), QSize(960, 540));
        QVERIFY(png.image.isNull());
        decoder.report(png);
        const QStringList lines = log->matching(Refused);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().contains(QLatin1String("not a JPEG"))
                     && lines.last().contains(QLatin1String("(9 more since the last line)")),
                 qPrintable(lines.last()));
    }

    // Where the scans are found: markers as a decoder finds them, counting
    // stopped past the limit.
    void scansCounted_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("scans");
        const QByteArray start("\xff\xd8", 2);
        const QByteArray scanHeader("\xff\xda\x00\x08\x01\x01\x00\x3f\x00\x00", 10);
        QTest::newRow("baseline") << encoded({64, 64}, "JPG") << 1;
        QTest::newRow("progressive") << progressive({64, 64}) << 10;
        QTest::newRow("counting stops past the limit") << withScans(progressive({64, 64}), 500) << 33;
        QTest::newRow("stuffed 0xFF and restarts in the data are no scans")
            << start + scanHeader + QByteArray("\x12\xff\x00\xda\xff\xd0\xda\xff\x00", 9) + scanHeader + EndOfImage
            << 2;
        QTest::newRow("fill bytes before a marker") << start + QByteArray("\xff\xff\xff", 3) + scanHeader + EndOfImage
                                                    << 1;
        QTest::newRow("a segment shorter than its length field")
            << start + QByteArray("\xff\xfe\x00\x01", 4) + scanHeader + EndOfImage << 1;
        QTest::newRow("a length past the end") << start + QByteArray("\xff\xfe\xff\xff", 4) + scanHeader << 0;
        QTest::newRow("a marker cut after its first byte") << start + scanHeader + QByteArray("\xff", 1) << 1;
        QTest::newRow("nothing") << QByteArray() << 0;
    }

    void scansCounted()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, scans);
        QCOMPARE(JpegScans::count(jpeg, 32), scans);
    }

    // The loader is not started: its fragments go in by hand, and the
    // pictures come out on this thread.
    void onePictureAtATimeOnItsWayToTheWindow()
    {
        ImageLoader loader(QStringLiteral("127.0.0.1"));
        loader.setPictureSize(QSize(100, 50));
        QList<QImage> shown;
        connect(&loader, &ImageLoader::imageLoadSuccess, this, [&](const QImage &image) { shown.append(image); });
        const auto feedAndWait = [&](const QByteArray &picture) {
            feed(loader, picture);
            loader.deliverDecoded(10000);
        };
        // The first picture of the process only makes the run valid.
        feedAndWait(encoded({320, 240}, "JPG"));
        feedAndWait(encoded({320, 240}, "JPG", Qt::green));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().size(), QSize(100, 50));
        QVERIFY(near(shown.first().pixel(50, 25), Qt::green));

        // Not taken yet: later pictures are dropped, undecoded (a huge one
        // would be refused with a line if it were looked at).
        feedAndWait(declaring({8000, 8000}));
        feedAndWait(encoded({320, 240}, "JPG", Qt::blue));
        QCOMPARE(shown.size(), 1);
        QVERIFY(log->matching(Refused).isEmpty());

        loader.pictureTaken();
        // A refused picture sets nothing on its way, so the next one goes.
        feedAndWait(declaring({8000, 8000}));
        QCOMPARE(log->matching(Refused).size(), 1);
        QCOMPARE(shown.size(), 1);
        loader.setPictureSize(QSize(64, 32));
        feedAndWait(encoded({320, 240}, "JPG", Qt::blue));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last().size(), QSize(64, 32));
        QVERIFY(near(shown.last().pixel(32, 16), Qt::blue));
    }

    // While a picture is being decoded, the pictures that come are dropped
    // undecoded; one decode is under way per loader.
    void oneDecodeAtATime()
    {
        ImageLoader loader(QStringLiteral("127.0.0.1"));
        loader.setPictureSize(QSize(1920, 1080));
        QList<QImage> shown;
        connect(&loader, &ImageLoader::imageLoadSuccess, this, [&](const QImage &image) { shown.append(image); });
        // Whatever the shared reassembly holds from the tests before, the
        // run is valid after this and nothing is under way.
        feed(loader, encoded({16, 16}, "JPG"));
        loader.deliverDecoded(10000);
        loader.pictureTaken();
        shown.clear();
        // The slowest picture there is: the largest declared, with the most
        // scans let through.
        feed(loader, withScans(declaring({4096, 4096}, progressive({16, 16})), PreviewDecoder::MaxScans));
        QCOMPARE(BackgroundDecode::running(), 1);
        feed(loader, encoded({320, 240}, "JPG", Qt::green));
        QCOMPARE(BackgroundDecode::running(), 1);
        loader.deliverDecoded(20000);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().size(), QSize(1920, 1080));
        QCOMPARE(BackgroundDecode::running(), 0);
    }

    // A decode left behind runs to its end by itself, touching nothing of
    // its owner, which is gone at once; no more than MaxRunning run.
    void decodesLeftBehind()
    {
        const QByteArray slow = withScans(declaring({4096, 4096}, progressive({16, 16})), PreviewDecoder::MaxScans);
        QElapsedTimer clock;
        clock.start();
        {
            BackgroundDecode first;
            QVERIFY(first.start(slow, QSize(3840, 2160)));
            QVERIFY(!first.start(slow, QSize(3840, 2160)));
        }
        {
            BackgroundDecode second;
            QVERIFY(second.start(slow, QSize(3840, 2160)));
        }
        const qint64 leftMs = clock.elapsed();
        BackgroundDecode third;
        const bool thirdStarted = third.start(slow, QSize(3840, 2160));
        const int runningAfterLeaving = BackgroundDecode::running();
        // The two left behind finish; then a decode may start again.
        QTRY_COMPARE_WITH_TIMEOUT(BackgroundDecode::running(), 0, 30000);
        const qint64 decodedMs = clock.elapsed();
        qInfo("left two decodes behind in %lld ms; they ran %lld ms", leftMs, decodedMs);
        QVERIFY2(runningAfterLeaving == 2 && !thirdStarted,
                 qPrintable(QStringLiteral("%1 running, third started: %2").arg(runningAfterLeaving).arg(thirdStarted)));
        QVERIFY(!third.take());
        QVERIFY(third.start(encoded({320, 240}, "JPG", Qt::blue), QSize(64, 32)));
        const std::optional<PreviewDecoder::Result> result = third.take(10000);
        QVERIFY(result && !result->refusal);
        QCOMPARE(result->image.size(), QSize(64, 32));
        QVERIFY(!third.isBusy());
    }
};

QTEST_GUILESS_MAIN(TestPreviewPictures)
#include "tst_previewpictures.moc"
