// The preview's picture loader against the simulated receiver: capture
// requests five times a second, pictures decoded at the label's size, the
// first one after start-up held back, and a prompt stop, also while large
// pictures are being decoded.
#include "CommandPacket.h"
#include "ImageLoader.h"
#include "ReceiverSimulator.h"

#include <QElapsedTimer>
#include <QImage>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The pictures as the GUI thread receives them, each taken at once as the
// window takes it, so that the next may come.
class Pictures : public QObject
{
public:
    explicit Pictures(ImageLoader &loader)
    {
        connect(&loader, &ImageLoader::imageLoadSuccess, this, [this, &loader](const QImage &image) {
            list.append(image);
            loader.pictureTaken();
        });
    }
    QList<QImage> list;
};

QRgb centre(const QImage &image)
{
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) & 0xffffff;
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 16 && qAbs(qGreen(a) - qGreen(b)) < 16 && qAbs(qBlue(a) - qBlue(b)) < 16;
}

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

private slots:
    void picturesOfTheReceiversScreen()
    {
        ReceiverSimulator sim;
        QVERIFY2(sim.start({"--preview", "320x240", "--preview-fragment", "600"}), qPrintable(sim.output()));
        ImageLoader loader(sim.bindAddress());
        loader.setPictureSize(QSize(160, 120));
        Pictures pictures(loader);
        loader.start();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.list.size() >= 4, 5000);
        loader.stop();

        const QList<QJsonObject> sent = sim.records("preview", "picture");
        QVERIFY(sent.first().value("fragments").toInt() >= 3);
        // Picture 0 completes no run that began cleanly, so picture 1 comes
        // first. One that came while the last was still on its way to the
        // window is dropped, so later ones follow in order with gaps.
        int sentAt = 1;
        for (const QImage &image : qAsConst(pictures.list)) {
            QCOMPARE(image.size(), QSize(160, 120));
            while (sentAt < sent.size() && !near(centre(image), sent.at(sentAt).value("colour").toInt()))
                ++sentAt;
            QVERIFY2(sentAt < sent.size(), qPrintable(QString::number(centre(image), 16)));
            if (&image == &pictures.list.first())
                QCOMPARE(sentAt, 1);
            ++sentAt;
        }

        const QList<QJsonObject> requests = sim.records("discovery", "capture-request");
        QCOMPARE(ReceiverSimulator::raw(requests.first()), CommandPacket::screenCaptureRequest().bytes());
        QVERIFY(requests.size() >= 5);
        // One request once 200 ms have passed (a little more at the loop's
        // pace), judged by the mean gap: on a loaded machine a datagram read
        // late shortens the gap after it by as much as it lengthened its own.
        const double span = requests.last().value("t").toDouble() - requests.first().value("t").toDouble();
        const double meanGap = span / (requests.size() - 1);
        QVERIFY2(meanGap >= 180 && meanGap <= 400, qPrintable(QString::number(meanGap)));
    }

    void stopsPromptlyAndTheNextPreviewGoesOn()
    {
        ReceiverSimulator sim;
        QVERIFY2(sim.start({"--preview", "160x120", "--preview-fragment", "300"}), qPrintable(sim.output()));
        {
            ImageLoader first(sim.bindAddress());
            Pictures pictures(first);
            first.start();
            QTRY_VERIFY_WITH_TIMEOUT(!pictures.list.isEmpty(), 5000);
            QElapsedTimer stopping;
            stopping.start();
            first.stop();
            QVERIFY(stopping.elapsed() < 500);
        }
        ImageLoader second(sim.bindAddress());
        Pictures pictures(second);
        second.start();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.list.size() >= 2, 5000);
    }

    // Pictures that only claim to be large: the largest that is decoded
    // keeps the loader's thread busy for a good part of each picture, and
    // the ones beyond the limit are refused undecoded; either way the stop
    // returns promptly.
    void stopsPromptlyWhileLargePicturesArrive_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<bool>("shown");
        QTest::newRow("4096x4096 decoded") << QStringLiteral("4096x4096") << true;
        QTest::newRow("8000x8000 refused") << QStringLiteral("8000x8000") << false;
    }

    void stopsPromptlyWhileLargePicturesArrive()
    {
        QFETCH(QString, declared);
        QFETCH(bool, shown);
        ReceiverSimulator sim;
        QVERIFY2(sim.start({"--preview-declared", declared}), qPrintable(sim.output()));
        ImageLoader loader(sim.bindAddress());
        // A full-screen label: the slowest decode.
        loader.setPictureSize(QSize(1920, 1080));
        Pictures pictures(loader);
        loader.start();
        QVERIFY(sim.waitForRecords("preview", "picture", 6, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(!pictures.list.isEmpty(), shown, 5000);
        QElapsedTimer stopping;
        stopping.start();
        loader.stop();
        const qint64 stopMs = stopping.elapsed();
        qInfo("%s: stop %lld ms, %d pictures shown of %d sent", qPrintable(declared), stopMs, pictures.list.size(),
              sim.records("preview", "picture").size());
        // One decode at most is under way; slack for a loaded machine.
        QVERIFY2(stopMs < 3000, qPrintable(QString::number(stopMs)));
        for (const QImage &image : qAsConst(pictures.list))
            QCOMPARE(image.size(), QSize(1920, 1080));
    }

    void silentReceiverGivesNothing()
    {
        // Nothing answers at this address; requests still go out and the
        // loader stops cleanly.
        const QHostAddress address(testenv::uniqueLoopbackAddress());
        QUdpSocket receiver;
        QVERIFY(receiver.bind(address, ImageLoader::Port));
        ImageLoader loader(address.toString());
        Pictures pictures(loader);
        loader.start();
        QList<QByteArray> requests;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 700) {
            receiver.waitForReadyRead(50);
            while (receiver.hasPendingDatagrams())
                requests.append(receiver.receiveDatagram().data());
        }
        loader.stop();
        QVERIFY2(requests.size() >= 2, qPrintable(QString::number(requests.size())));
        for (const QByteArray &request : qAsConst(requests))
            QCOMPARE(request, CommandPacket::screenCaptureRequest().bytes());
        // Stopped, it asks no more.
        while (receiver.hasPendingDatagrams())
            receiver.receiveDatagram();
        QVERIFY(!receiver.waitForReadyRead(500));
        QVERIFY(pictures.list.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
