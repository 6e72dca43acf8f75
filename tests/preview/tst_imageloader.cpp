// The preview's picture loader against the simulated receiver: capture
// requests five times a second, pictures that decode to the receiver's
// screen, the first one after start-up held back, and a prompt stop.
#include "CommandPacket.h"
#include "ImageLoader.h"
#include "ReceiverSimulator.h"

#include <QElapsedTimer>
#include <QImage>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The pictures as the GUI thread receives them.
class Pictures : public QObject
{
public:
    explicit Pictures(ImageLoader &loader)
    {
        connect(&loader, &ImageLoader::imageLoadSuccess, this, [this](const QByteArray &image) { list.append(image); });
    }
    QList<QByteArray> list;
};

QRgb centre(const QByteArray &jpeg)
{
    const QImage image = QImage::fromData(jpeg, "JPG");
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
        Pictures pictures(loader);
        QElapsedTimer clock;
        clock.start();
        loader.start();
        QTRY_VERIFY_WITH_TIMEOUT(pictures.list.size() >= 4, 5000);
        loader.stop();

        const QList<QJsonObject> sent = sim.records("preview", "picture");
        QVERIFY(sent.first().value("fragments").toInt() >= 3);
        // Picture 0 completes no run that began cleanly, so picture 1 comes first.
        for (int i = 0; i < 4; ++i) {
            const QImage image = QImage::fromData(pictures.list.at(i), "JPG");
            QCOMPARE(image.size(), QSize(320, 240));
            QVERIFY2(near(centre(pictures.list.at(i)), sent.at(i + 1).value("colour").toInt()),
                     qPrintable(QString::number(centre(pictures.list.at(i)), 16)));
            QCOMPARE(pictures.list.at(i).size(), sent.at(i + 1).value("bytes").toInt());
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
