// The installer download against a local stand-in for the installer's host,
// and the digest check that decides whether the file may be opened.
#include "DownloadManager.h"
#include "LogHub.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "UpdateFixture.h"
#include "VersionUpdate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int TransferWaitMs = 15000;
const QString InstallerPath = QStringLiteral("/PinewickSender.exe");

QByteArray randomPayload(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString downloadFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

// Size of the one ".part" file of the download folder, -1 while there is none.
qint64 partSize()
{
    const QFileInfoList parts =
        QDir(downloadFolder()).entryInfoList(QStringList{QStringLiteral("*.part")}, QDir::Files);
    return parts.size() == 1 ? parts[0].size() : -1;
}

QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The four signals of one download, as the manager passes them on.
struct DownloadSpies
{
    explicit DownloadSpies(DownloadManager &manager)
        : start(&manager, &DownloadManager::EventDownloadStart)
        , finish(&manager, &DownloadManager::EventDownloadFinish)
        , progress(&manager, &DownloadManager::EventDownloadProgress)
        , error(&manager, &DownloadManager::EventDownloadError)
    {
    }

    QString finishedPath() const { return finish.isEmpty() ? QString() : finish.last().at(0).toString(); }

    QSignalSpy start;
    QSignalSpy finish;
    QSignalSpy progress;
    QSignalSpy error;
};

} // namespace

class DownloadTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void wholeDownloadLandsInTheDownloadFolder();
    void pausedDownloadResumesWithTheRest_data();
    void pausedDownloadResumesWithTheRest();
    void errorAnswerNeverBecomesTheInstaller();
    void redirectIsNotFollowed();
    void onlyWebUrlsAreFetched_data();
    void onlyWebUrlsAreFetched();
    void stallReportsAnErrorAndTheTransferGoesOn();
    void packageCheck_data();
    void packageCheck();

private:
    std::unique_ptr<FakeUpdateService> m_service;
};

void DownloadTest::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    // Nothing may leave the machine, whatever the environment says.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void DownloadTest::init()
{
    // The stand-in speaks plain http on loopback.
    UpdateFixture::storeSetting(QStringLiteral("Update/AllowPlainHttp"), true);
    m_service.reset(new FakeUpdateService(testenv::uniqueLoopbackAddress()));
    QVERIFY(m_service->isListening());
    QDir(downloadFolder()).removeRecursively();
}

void DownloadTest::wholeDownloadLandsInTheDownloadFolder()
{
    const QByteArray payload = randomPayload(600 * 1024);
    FakeUpdateService::Resource installer;
    installer.body = payload;
    installer.acceptRanges = true;
    m_service->setResource(InstallerPath, installer);

    DownloadManager manager;
    DownloadSpies spies(manager);
    manager.download(m_service->url(InstallerPath));
    QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, TransferWaitMs);

    QCOMPARE(spies.start.count(), 1);
    QCOMPARE(spies.error.count(), 0);
    const QFileInfo file(spies.finishedPath());
    QCOMPARE(file.absolutePath(), QFileInfo(downloadFolder()).absoluteFilePath());
    QVERIFY2(QRegularExpression(QStringLiteral("^PinewickSender_\\d{14}\\.exe$")).match(file.fileName()).hasMatch(),
             qPrintable(file.fileName()));
    QVERIFY(fileBytes(file.filePath()) == payload);
    QVERIFY(!QFile::exists(file.filePath() + QStringLiteral(".part")));

    // A HEAD first, then the GET from byte 0 because ranges are accepted.
    const QVector<FakeUpdateService::Request> requests = m_service->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QByteArray("HEAD"));
    QCOMPARE(requests[1].method, QByteArray("GET"));
    QCOMPARE(requests[1].headers.value("range"), QByteArray("bytes=0-"));

    // Progress only grows and ends at the whole size.
    qint64 before = 0;
    for (const QList<QVariant> &report : qAsConst(spies.progress)) {
        QVERIFY(report.at(0).toLongLong() >= before);
        before = report.at(0).toLongLong();
    }
    QCOMPARE(spies.progress.last().at(0).toLongLong(), qint64(payload.size()));
    QCOMPARE(spies.progress.last().at(1).toLongLong(), qint64(payload.size()));
}

void DownloadTest::pausedDownloadResumesWithTheRest_data()
{
    QTest::addColumn<bool>("acceptRanges");
    QTest::addColumn<bool>("honourRange");
    QTest::addColumn<QByteArray>("secondRange");
    QTest::newRow("server honours the range") << true << true << QByteArray("bytes=100000-");
    // Announces ranges but sends the whole file again: it must not be
    // appended to the part already on disk.
    QTest::newRow("server ignores the range") << true << false << QByteArray("bytes=100000-");
    QTest::newRow("no ranges announced") << false << true << QByteArray();
}

void DownloadTest::pausedDownloadResumesWithTheRest()
{
    QFETCH(bool, acceptRanges);
    QFETCH(bool, honourRange);
    QFETCH(QByteArray, secondRange);
    const int stallAfter = 100000;
    const QByteArray payload = randomPayload(300 * 1024);
    FakeUpdateService::Resource installer;
    installer.body = payload;
    installer.acceptRanges = acceptRanges;
    installer.honourRange = honourRange;
    installer.stallAfter = stallAfter;
    m_service->setResource(InstallerPath, installer);

    DownloadManager manager;
    DownloadSpies spies(manager);
    manager.download(m_service->url(InstallerPath));
    QTRY_COMPARE_WITH_TIMEOUT(partSize(), qint64(stallAfter), TransferWaitMs);
    manager.pause();
    manager.resume();
    QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, TransferWaitMs);

    QVERIFY(fileBytes(spies.finishedPath()) == payload);
    const QVector<FakeUpdateService::Request> gets = m_service->requestsFor("GET");
    QCOMPARE(gets.size(), 2);
    QCOMPARE(gets[1].headers.value("range"), secondRange);
    QCOMPARE(spies.progress.last().at(0).toLongLong(), qint64(payload.size()));
    QCOMPARE(spies.progress.last().at(1).toLongLong(), qint64(payload.size()));
    // The first start, and the one resume() reports.
    QCOMPARE(spies.start.count(), 2);
}

void DownloadTest::errorAnswerNeverBecomesTheInstaller()
{
    DownloadManager manager;
    DownloadSpies spies(manager);
    manager.download(m_service->url(QStringLiteral("/missing.exe")));
    QTRY_VERIFY_WITH_TIMEOUT(m_service->requestsFor("GET").size() == 1 && spies.error.count() >= 2, TransferWaitMs);
    QTest::qWait(200);

    QCOMPARE(spies.finish.count(), 0);
    const QStringList left = QDir(downloadFolder()).entryList(QDir::Files);
    QCOMPARE(left.size(), 1);
    QVERIFY(left[0].endsWith(QStringLiteral(".exe.part")));
    QVERIFY(!fileBytes(QDir(downloadFolder()).filePath(left[0])).contains("not here"));
}

void DownloadTest::redirectIsNotFollowed()
{
    FakeUpdateService elsewhere(testenv::uniqueLoopbackAddress());
    FakeUpdateService::Resource real;
    real.body = randomPayload(1000);
    elsewhere.setResource(InstallerPath, real);
    FakeUpdateService::Resource redirect;
    redirect.status = 302;
    redirect.body = "moved";
    redirect.extraHeaders.insert("Location", elsewhere.url(InstallerPath).toEncoded());
    m_service->setResource(InstallerPath, redirect);

    DownloadManager manager;
    DownloadSpies spies(manager);
    manager.download(m_service->url(InstallerPath));
    QTRY_COMPARE_WITH_TIMEOUT(spies.error.count(), 1, TransferWaitMs);
    QTest::qWait(200);

    QCOMPARE(spies.finish.count(), 0);
    QVERIFY(elsewhere.requests().isEmpty());
}

void DownloadTest::onlyWebUrlsAreFetched_data()
{
    // %1 stands for the stand-in's installer address.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("logged");
    QTest::newRow("local file") << "file:///etc/hostname" << "its address is no https address of a host";
    QTest::newRow("ftp") << "ftp://127.0.0.1/PinewickSender.exe" << "its address is no https address of a host";
    QTest::newRow("empty") << "" << "its address is no https address of a host";
    QTest::newRow("plain http without the test setting") << "%1" << "its address must use https";
}

void DownloadTest::onlyWebUrlsAreFetched()
{
    QFETCH(QString, url);
    QFETCH(QString, logged);
    UpdateFixture::storeSetting(QStringLiteral("Update/AllowPlainHttp"), false);
    FakeUpdateService::Resource installer;
    installer.body = "installer";
    m_service->setResource(InstallerPath, installer);
    const QSharedPointer<LogCapture> log = LogCapture::install();
    DownloadManager manager;
    DownloadSpies spies(manager);
    manager.download(QUrl(url.arg(m_service->url(InstallerPath).toString())));
    // Started and failed at once, so the progress dialog shows the failure.
    QCOMPARE(spies.start.count(), 1);
    QCOMPARE(spies.error.count(), 1);
    QTest::qWait(200);
    QCOMPARE(spies.finish.count(), 0);
    QVERIFY(m_service->requests().isEmpty());
    QVERIFY(!QDir(downloadFolder()).exists() || QDir(downloadFolder()).isEmpty());
    QsLogging::LogHub::instance().flush(5000);
    const QStringList lines = log->matching(QStringLiteral("installer not downloaded: ") + logged);
    QsLogging::LogHub::instance().removeAllDestinations();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("WARN")), qPrintable(lines[0]));
}

void DownloadTest::stallReportsAnErrorAndTheTransferGoesOn()
{
    const QByteArray payload = randomPayload(300 * 1024);
    FakeUpdateService::Resource installer;
    installer.body = payload;
    installer.stallAfter = 100000;
    m_service->setResource(InstallerPath, installer);

    DownloadManager manager;
    DownloadSpies spies(manager);
    manager.download(m_service->url(InstallerPath));
    QTRY_COMPARE_WITH_TIMEOUT(partSize(), qint64(installer.stallAfter), TransferWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(spies.error.count(), 1, TransferWaitMs);
    QCOMPARE(spies.finish.count(), 0);

    m_service->releaseStall();
    QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, TransferWaitMs);
    QVERIFY(fileBytes(spies.finishedPath()) == payload);
    QCOMPARE(spies.error.count(), 1);
}

void DownloadTest::packageCheck_data()
{
    QTest::addColumn<QString>("digest");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<bool>("passes");
    const QString good = md5Of("installer bytes");
    QTest::newRow("same digest") << good << true << true;
    QTest::newRow("same digest in upper case") << good.toUpper() << true << true;
    QTest::newRow("other digest") << md5Of("other bytes") << true << false;
    QTest::newRow("no digest") << QString() << true << false;
    QTest::newRow("file missing") << good << false << false;
}

void DownloadTest::packageCheck()
{
    QFETCH(QString, digest);
    QFETCH(bool, fileThere);
    QFETCH(bool, passes);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("PinewickSender_20200827140359.exe"));
    if (fileThere) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("installer bytes");
    }

    VersionUpdate update;
    const QJsonObject reply{{QStringLiteral("code"), 0}, {QStringLiteral("needUpdate"), false},
                            {QStringLiteral("md5Code"), digest}};
    update.parseUpdateReply(QJsonDocument(reply).toJson());
    QSignalSpy checking(&update, &VersionUpdate::EventCheckingFile);
    QSignalSpy finished(&update, &VersionUpdate::EventDownloadFinish);
    QSignalSpy failed(&update, &VersionUpdate::EventCheckingFileFailed);
    update.Slot_EventDownloadFinish(path);

    QCOMPARE(checking.count(), 1);
    QCOMPARE(finished.count(), passes ? 1 : 0);
    QCOMPARE(failed.count(), passes ? 0 : 1);
    // A file that failed is not left where someone could start it.
    QCOMPARE(QFile::exists(path), passes);
}

QTEST_GUILESS_MAIN(DownloadTest)
#include "tst_download.moc"
