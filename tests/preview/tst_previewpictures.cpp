// What becomes of a whole picture from the receiver: its declared size
// checked before it is decoded, the decode at the label's size, refusals
// logged once a second, and one picture at a time on its way to the window.
#include "FragmentHeader.h"
#include "ImageLoader.h"
#include "LogCapture.h"
#include "PreviewDecoder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QtEndian>
#include <QtTest>

namespace {

QByteArray encoded(const QSize &size, const char *format, QColor colour = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// A 16 x 16 JPEG whose baseline frame header claims another size: decoding
// it would fill the whole claimed area.
QByteArray declaring(const QSize &declared)
{
    QByteArray jpeg = encoded(QSize(16, 16), "JPG");
    uchar *frame = reinterpret_cast<uchar *>(jpeg.data()) + jpeg.indexOf(QByteArray("\xff\xc0", 2));
    qToBigEndian<quint16>(quint16(declared.height()), frame + 5);
    qToBigEndian<quint16>(quint16(declared.width()), frame + 7);
    return jpeg;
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
        const QImage image = decoder.decode(picture, QSize(960, 540));
        const QStringList lines = log->matching(Refused);
        if (decoded.isEmpty()) {
            QVERIFY(image.isNull());
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().startsWith(QLatin1String("WARN ")) && lines.first().contains(warning),
                     qPrintable(lines.first()));
            // Refused from its header: far from the seconds a decode takes.
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        } else {
            QCOMPARE(image.size(), decoded);
            QVERIFY(lines.isEmpty());
        }
    }

    void aBurstOfRefusalsLogsOneLineASecondWithTheCount()
    {
        PreviewDecoder decoder;
        for (int i = 0; i < 10; ++i)
            QVERIFY(decoder.decode(declaring({8000, 8000}), QSize(960, 540)).isNull());
        QCOMPARE(log->matching(Refused).size(), 1);
        QTest::qWait(1100);
        QVERIFY(decoder.decode(encoded({320, 240}, "PNG"), QSize(960, 540)).isNull());
        const QStringList lines = log->matching(Refused);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().contains(QLatin1String("not a JPEG"))
                     && lines.last().contains(QLatin1String("(9 more since the last line)")),
                 qPrintable(lines.last()));
    }

    // The loader is not started: its fragments go in by hand, and the
    // pictures come out on this thread.
    void onePictureAtATimeOnItsWayToTheWindow()
    {
        ImageLoader loader(QStringLiteral("127.0.0.1"));
        loader.setPictureSize(QSize(100, 50));
        QList<QImage> shown;
        connect(&loader, &ImageLoader::imageLoadSuccess, this, [&](const QImage &image) { shown.append(image); });
        // The first picture of the process only makes the run valid.
        feed(loader, encoded({320, 240}, "JPG"));
        feed(loader, encoded({320, 240}, "JPG", Qt::green));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().size(), QSize(100, 50));
        QVERIFY(near(shown.first().pixel(50, 25), Qt::green));

        // Not taken yet: later pictures are dropped, undecoded (a huge one
        // would be refused with a line if it were looked at).
        feed(loader, declaring({8000, 8000}));
        feed(loader, encoded({320, 240}, "JPG", Qt::blue));
        QCOMPARE(shown.size(), 1);
        QVERIFY(log->matching(Refused).isEmpty());

        loader.pictureTaken();
        // A refused picture sets nothing on its way, so the next one goes.
        feed(loader, declaring({8000, 8000}));
        QCOMPARE(log->matching(Refused).size(), 1);
        QCOMPARE(shown.size(), 1);
        loader.setPictureSize(QSize(64, 32));
        feed(loader, encoded({320, 240}, "JPG", Qt::blue));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.last().size(), QSize(64, 32));
        QVERIFY(near(shown.last().pixel(32, 16), Qt::blue));
    }
};

QTEST_GUILESS_MAIN(TestPreviewPictures)
#include "tst_previewpictures.moc"
