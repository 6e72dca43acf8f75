// The preview's picture loader against the simulated receiver: capture
// requests five times a second, pictures decoded at the label's size, the
// first one after start-up held back, and a prompt stop, also while large
// pictures are being decoded: the stop leaves a decode behind.
#include "BackgroundDecode.h"
#include "ColourDistance.h"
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
            while (sentAt < sent.size() && !coloursNear(centre(image), QRgb(sent.at(sentAt).value("colour").toInt()), 15))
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

    // Pictures that only claim to be large or carry scan after scan: the
    // largest that is decoded keeps a decode busy for a good part of each
    // picture, and the ones beyond the limits are refused undecoded; either
    // way the stop returns promptly.
    void stopsPromptlyWhileLargePicturesArrive_data()
    {
        QTest::addColumn<QStringList>("simulatorArgs");
        QTest::addColumn<bool>("shown");
        QTest::newRow("4096x4096 decoded") << QStringList{"--preview-declared", "4096x4096"} << true;
        QTest::newRow("8000x8000 refused") << QStringList{"--preview-declared", "8000x8000"} << false;
        QTest::newRow("4096x4096 with 32 scans decoded")
            << QStringList{"--preview-declared", "4096x4096", "--preview-scans", "32"} << true;
        QTest::newRow("4096x4096 with 10000 scans refused")
            << QStringList{"--preview-declared", "4096x4096", "--preview-scans", "10000"} << false;
    }

    void stopsPromptlyWhileLargePicturesArrive()
    {
        QFETCH(QStringList, simulatorArgs);
        QFETCH(bool, shown);
        ReceiverSimulator sim;
        QVERIFY2(sim.start(simulatorArgs), qPrintable(sim.output()));
        ImageLoader loader(sim.bindAddress());
        // A full-screen label: the slowest decode.
        loader.setPictureSize(QSize(1920, 1080));
        Pictures pictures(loader);
        loader.start();
        QVERIFY(sim.waitForRecords("preview", "picture", 6, 10000));
        // What is judged is whether a picture is shown at all: a 4096x4096
        // decode takes seconds on a machine loaded at three times its cores.
        QTRY_COMPARE_WITH_TIMEOUT(!pictures.list.isEmpty(), shown, 20000);
        QElapsedTimer stopping;
        stopping.start();
        loader.stop();
        const qint64 stopMs = stopping.elapsed();
        qInfo("%s: stop %lld ms, %d pictures shown of %d sent", qPrintable(simulatorArgs.join(' ')), stopMs,
              pictures.list.size(), sim.records("preview", "picture").size());
        // The stop waits for no decode; slack for a loaded machine.
        QVERIFY2(stopMs < 1000, qPrintable(QString::number(stopMs)));
        for (const QImage &image : qAsConst(pictures.list))
            QCOMPARE(image.size(), QSize(1920, 1080));
        QTRY_COMPARE_WITH_TIMEOUT(BackgroundDecode::running(), 0, 20000);
    }

    // A stop while a picture is being decoded returns with the decode still
    // running: it finishes by itself, after the loader is gone, and touches
    // nothing of it (AddressSanitizer would say).
    void stopLeavesTheDecodeBehind()
    {
        ReceiverSimulator sim;
        QVERIFY2(sim.start({"--preview-declared", "4096x4096", "--preview-scans", "32"}), qPrintable(sim.output()));
        QTRY_COMPARE_WITH_TIMEOUT(BackgroundDecode::running(), 0, 20000);
        QElapsedTimer decoding;
        qint64 stopMs = 0;
        int runningAfterStop = 0;
        {
            ImageLoader loader(sim.bindAddress());
            // A 4K screen's label: the slowest decode of the slowest picture.
            loader.setPictureSize(QSize(3840, 2160));
            Pictures pictures(loader);
            loader.start();
            // Until the first whole picture is being decoded.
            QElapsedTimer waited;
            waited.start();
            while (BackgroundDecode::running() == 0 && waited.elapsed() < 10000)
                QThread::msleep(1);
            QCOMPARE(BackgroundDecode::running(), 1);
            decoding.start();
            loader.stop();
            stopMs = decoding.elapsed();
            runningAfterStop = BackgroundDecode::running();
        }
        QTRY_COMPARE_WITH_TIMEOUT(BackgroundDecode::running(), 0, 20000);
        const qint64 decodeMs = decoding.elapsed();
        qInfo("stop %lld ms; the decode left behind ended %lld ms after the stop began", stopMs, decodeMs);
        QVERIFY2(runningAfterStop == 1, qPrintable(QStringLiteral("stop took %1 ms").arg(stopMs)));
        QVERIFY2(stopMs < 1000, qPrintable(QString::number(stopMs)));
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
