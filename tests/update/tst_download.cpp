// The installer download against a local stand-in for the installer's host,
// and the digest check that decides whether the file may be opened.
#include "DownloadManager.h"
#include "DownloadManagerHTTP.h"
#include "LogHub.h"
#include "PackageFileName.h"
#include "Settings.h"
#include "TestEnvironment.h"
#include "UpdateFixture.h"
#include "VersionUpdate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Bound for every polled wait on a transfer.
constexpr int TransferWaitMs = 15000;
// The one path each test serves its installer resource under.
const QString InstallerPath = QStringLiteral("/castwell.deb");
// The version passed to each download; its file name comes from packageFileName(Version).
const QString Version = QStringLiteral("51");

QByteArray randomPayload(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Seeded with the size, so a given size gives the same bytes on every run. The random content
    // makes any shifted or repeated range show up in the comparison.
    QRandomGenerator generator(size);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A missing file gives an empty array, so comparing it with a payload fails rather than
    // crashing.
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
    // Waiting for this to equal stallAfter ends only once exactly one part file holds exactly the
    // bytes sent before the stall.
    return parts.size() == 1 ? parts[0].size() : -1;
}

QString md5Of(const QByteArray &bytes)
{
    // Lower-case hex. packageCheck also tries the upper-case form.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Everything in the download folder.
QStringList downloadedFiles()
{
    return QDir(downloadFolder()).entryList(QDir::Files);
}

// The four signals of one download, as the manager passes them on or the
// transfer sends them.
struct DownloadSpies
{
    // Works for both DownloadManager and DownloadManagerHTTP, which declare the same four signals.
    // Progress reports carry bytes received and the total size as their first two arguments.
    template<class Source>
    explicit DownloadSpies(Source &source)
        : start(&source, &Source::EventDownloadStart)
        , finish(&source, &Source::EventDownloadFinish)
        , progress(&source, &Source::EventDownloadProgress)
        , error(&source, &Source::EventDownloadError)
    {
    }

    // The path of the last finish report, or empty if none came.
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

    void wholeDownloadLandsInTheDownloadFolder_data();
    void wholeDownloadLandsInTheDownloadFolder();
    void newDownloadReplacesTheOneInFlight();
    void pausedDownloadResumesWithTheRest_data();
    void pausedDownloadResumesWithTheRest();
    void errorAnswerNeverBecomesTheInstaller();
    void oversizedInstallerIsRefused_data();
    void oversizedInstallerIsRefused();
    void abandonedTransferLeavesNothing();
    void redirectIsNotFollowed();
    void onlyWebUrlsAreFetched_data();
    void onlyWebUrlsAreFetched();
    void stallReportsAnErrorAndTheTransferGoesOn();
    void packageCheck_data();
    void packageCheck();

private:
    // Replaced in init() with a new one on a new loopback address, so requests() holds only the
    // current test's traffic.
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
    // Each server gets its own loopback address from testenv.
    m_service.reset(new FakeUpdateService(testenv::uniqueLoopbackAddress()));
    QVERIFY(m_service->isListening());
    // Emptied so downloadedFiles() sees only what this test produced.
    QDir(downloadFolder()).removeRecursively();
}

void DownloadTest::wholeDownloadLandsInTheDownloadFolder_data()
{
    // In the second row the version "../sub/../../x" must come out as "sub.x" inside the file
    // name.
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("name");
    QTest::newRow("offered version") << "51" << "castwell_51_amd64.deb";
    // Neither the folder above nor one below is reached.
    QTest::newRow("version with a path") << "../sub/../../x" << "castwell_sub.x_amd64.deb";
}

void DownloadTest::wholeDownloadLandsInTheDownloadFolder()
{
    QFETCH(QString, version);
    QFETCH(QString, name);
    const QByteArray payload = randomPayload(600 * 1024);
    FakeUpdateService::Resource installer;
    installer.body = payload;
    installer.acceptRanges = true;
    m_service->setResource(InstallerPath, installer);

    DownloadManager manager;
    DownloadSpies spies(manager);
    manager.download(m_service->url(InstallerPath), version);
    QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, TransferWaitMs);

    QCOMPARE(spies.start.count(), 1);
    QCOMPARE(spies.error.count(), 0);
    const QFileInfo file(spies.finishedPath());
    QCOMPARE(file.absolutePath(), QFileInfo(downloadFolder()).absoluteFilePath());
    QCOMPARE(file.fileName(), name);
    QCOMPARE(downloadedFiles(), QStringList{name});
    QCOMPARE(QDir(downloadFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    QStringList packages;
    // The only castwell* file anywhere under the home folder must be the finished one: no leftover
    // part, and no copy placed elsewhere.
    for (QDirIterator it(QDir::homePath(), {QStringLiteral("castwell*")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        packages.append(it.next());
    QCOMPARE(packages, QStringList{file.absoluteFilePath()});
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
    // The last report gives the whole size both as bytes received and as the total.
    QCOMPARE(spies.progress.last().at(0).toLongLong(), qint64(payload.size()));
    QCOMPARE(spies.progress.last().at(1).toLongLong(), qint64(payload.size()));
}

// The same version names the same file: nothing of the transfer given up
// mixes into the one that replaces it.
void DownloadTest::newDownloadReplacesTheOneInFlight()
{
    const QByteArray payload = randomPayload(300 * 1024);
    FakeUpdateService::Resource installer;
    installer.body = payload;
    installer.acceptRanges = true;
    // Ranges are announced but not honoured, and the transfer halts at 100000 bytes. A second
    // download that resumed from the old part would get the whole file again, and appending it
    // would corrupt the result.
    installer.honourRange = false;
    installer.stallAfter = 100000;
    m_service->setResource(InstallerPath, installer);

    DownloadManager manager;
    DownloadSpies spies(manager);
    manager.download(m_service->url(InstallerPath), Version);
    // The replacement is started only once the first transfer is stuck mid-file.
    QTRY_COMPARE_WITH_TIMEOUT(partSize(), qint64(installer.stallAfter), TransferWaitMs);
    manager.download(m_service->url(InstallerPath), Version);
    QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, TransferWaitMs);
    // Whatever the first one may still do.
    QTest::qWait(300);

    // Still exactly one finish after the wait, so the replaced transfer never reports.
    QCOMPARE(spies.finish.count(), 1);
    QCOMPARE(downloadedFiles(), QStringList{packageFileName(Version)});
    QVERIFY(fileBytes(spies.finishedPath()) == payload);
}

void DownloadTest::pausedDownloadResumesWithTheRest_data()
{
    QTest::addColumn<bool>("acceptRanges");
    QTest::addColumn<bool>("honourRange");
    QTest::addColumn<QByteArray>("secondRange");
    // secondRange is the Range header the resumed GET must carry. The third row expects an empty
    // value, meaning no Range header at all: the file is fetched again from the start.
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
    manager.download(m_service->url(InstallerPath), Version);
    QTRY_COMPARE_WITH_TIMEOUT(partSize(), qint64(stallAfter), TransferWaitMs);
    // Paused and resumed at once, after exactly stallAfter bytes are on disk. Where ranges are
    // honoured, the second GET asks for the rest from byte 100000.
    manager.pause();
    manager.resume();
    QTRY_COMPARE_WITH_TIMEOUT(spies.finish.count(), 1, TransferWaitMs);

    // In every row the finished file equals the payload, whether the server sent the remainder or
    // the whole file again.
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
    // Nothing is set for /missing.deb, so the service has no resource for it.
    manager.download(m_service->url(QStringLiteral("/missing.deb")), Version);
    // The wait needs exactly one GET and at least two errors. Afterwards no finish and no file may
    // exist.
    QTRY_VERIFY_WITH_TIMEOUT(m_service->requestsFor("GET").size() == 1 && spies.error.count() >= 2, TransferWaitMs);
    QTest::qWait(200);

    QCOMPARE(spies.finish.count(), 0);
    QCOMPARE(downloadedFiles(), QStringList());
}

void DownloadTest::oversizedInstallerIsRefused_data()
{
    const qint64 limit = DownloadManagerHTTP::MaxInstallerSize;
    // Decimal gigabytes: 10^10 bytes.
    const qint64 tenGB = qint64(10) * 1000 * 1000 * 1000;
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<bool>("headUnsized");
    QTest::addColumn<bool>("unsized");
    QTest::addColumn<int>("bodySize");
    // 0: the transfer's own limit.
    QTest::addColumn<qint64>("sizeLimit");
    QTest::addColumn<int>("gets");
    QTest::addColumn<bool>("completes");
    // Refused from the HEAD: no GET, no file.
    QTest::newRow("HEAD names 10 GB") << tenGB << false << false << 4096 << qint64(0) << 0 << false;
    QTest::newRow("HEAD names a byte past the limit") << limit + 1 << false << false << 4096 << qint64(0) << 0 << false;
    // Allowed, but the server closes long before that size: what came is
    // no installer and is not kept.
    QTest::newRow("HEAD names the limit, body cut short") << limit << false << false << 200000 << qint64(0) << 1 << false;
    // The HEAD says nothing, the GET's header is enough to refuse it.
    QTest::newRow("only the GET names 10 GB") << tenGB << true << false << 200000 << qint64(0) << 1 << false;
    // Sizes nowhere: the stream is stopped where it outgrows the limit.
    QTest::newRow("unsized stream past the limit") << qint64(-1) << false << true << 300 * 1024 << qint64(64 * 1024) << 1
                                                   << false;
    QTest::newRow("unsized stream within the limit") << qint64(-1) << false << true << 60 * 1024 << qint64(64 * 1024)
                                                     << 1 << true;
}

void DownloadTest::oversizedInstallerIsRefused()
{
    QFETCH(qint64, announced);
    QFETCH(bool, headUnsized);
    QFETCH(bool, unsized);
    QFETCH(int, bodySize);
    QFETCH(qint64, sizeLimit);
    QFETCH(int, gets);
    QFETCH(bool, completes);
    const QByteArray payload = randomPayload(bodySize);
    FakeUpdateService::Resource installer;
    installer.body = payload;
    installer.announcedLength = announced;
    installer.headUnsized = headUnsized;
    installer.unsized = unsized;
    m_service->setResource(InstallerPath, installer);

    const QSharedPointer<LogCapture> log = LogCapture::install();
    DownloadManagerHTTP transfer;
    // A zero sizeLimit keeps the transfer's default, MaxInstallerSize.
    if (sizeLimit > 0)
        transfer.setSizeLimit(sizeLimit);
    DownloadSpies spies(transfer);
    transfer.download(m_service->url(InstallerPath), Version);
    // Either outcome ends the wait; which one must have happened is checked below.
    QTRY_VERIFY_WITH_TIMEOUT(spies.finish.count() + spies.error.count() > 0, TransferWaitMs);
    // Whatever may still come of it.
    QTest::qWait(300);

    // Every row makes exactly one HEAD request.
    QCOMPARE(m_service->requestsFor("HEAD").size(), 1);
    QCOMPARE(m_service->requestsFor("GET").size(), gets);
    if (completes) {
        QCOMPARE(spies.error.count(), 0);
        QCOMPARE(spies.finish.count(), 1);
        QVERIFY(fileBytes(spies.finishedPath()) == payload);
        QCOMPARE(downloadedFiles(), QStringList{QFileInfo(spies.finishedPath()).fileName()});
    } else {
        QCOMPARE(spies.finish.count(), 0);
        QVERIFY(spies.error.count() >= 1);
        QCOMPARE(downloadedFiles(), QStringList());
    }
    // Flushed before the capture is read, and the destinations are detached only after reading it.
    QsLogging::LogHub::instance().flush(5000);
    const QStringList refusals = log->matching(QStringLiteral("installer not downloaded: its host announces"));
    QsLogging::LogHub::instance().removeAllDestinations();
    // The refusal line is logged only when the HEAD answer already refuses. Refusals made at the
    // GET or while streaming do not write it.
    QCOMPARE(refusals.size(), gets == 0 ? 1 : 0);
    // No progress is reported past the limit.
    for (const QList<QVariant> &report : qAsConst(spies.progress))
        QVERIFY(report.at(0).toLongLong() <= (sizeLimit > 0 ? sizeLimit : DownloadManagerHTTP::MaxInstallerSize));
}

// A transfer gone before its end (the application ends, a new download
// replaces it) leaves no part that nothing will ever continue.
void DownloadTest::abandonedTransferLeavesNothing()
{
    FakeUpdateService::Resource installer;
    installer.body = randomPayload(300 * 1024);
    installer.acceptRanges = true;
    installer.stallAfter = 100000;
    m_service->setResource(InstallerPath, installer);

    // Held through a unique_ptr so it can be destroyed while the transfer is still in flight.
    auto manager = std::make_unique<DownloadManager>();
    manager->download(m_service->url(InstallerPath), Version);
    QTRY_COMPARE_WITH_TIMEOUT(partSize(), qint64(installer.stallAfter), TransferWaitMs);
    manager.reset();
    // Checked right after reset() with no waiting, so the part file must be gone by the time
    // destruction returns.
    QCOMPARE(downloadedFiles(), QStringList());
}

void DownloadTest::redirectIsNotFollowed()
{
    // A second server on another loopback address holds a real installer; the first answers 302
    // pointing to it.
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
    manager.download(m_service->url(InstallerPath), Version);
    QTRY_COMPARE_WITH_TIMEOUT(spies.error.count(), 1, TransferWaitMs);
    QTest::qWait(200);

    QCOMPARE(spies.finish.count(), 0);
    // One error and no request at all reaching the redirect target.
    QVERIFY(elsewhere.requests().isEmpty());
}

void DownloadTest::onlyWebUrlsAreFetched_data()
{
    // %1 stands for the stand-in's installer address.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("logged");
    QTest::newRow("local file") << "file:///etc/hostname" << "its address is no https address of a host";
    QTest::newRow("ftp") << "ftp://127.0.0.1/castwell.deb" << "its address is no https address of a host";
    QTest::newRow("empty") << "" << "its address is no https address of a host";
    // Plain http is refused here because this test sets AllowPlainHttp to false, overriding
    // init().
    QTest::newRow("plain http without the test setting") << "%1" << "its address must use https";
}

void DownloadTest::onlyWebUrlsAreFetched()
{
    QFETCH(QString, url);
    QFETCH(QString, logged);
    // init() writes true again before the next test.
    UpdateFixture::storeSetting(QStringLiteral("Update/AllowPlainHttp"), false);
    FakeUpdateService::Resource installer;
    installer.body = "installer";
    m_service->setResource(InstallerPath, installer);
    const QSharedPointer<LogCapture> log = LogCapture::install();
    DownloadManager manager;
    DownloadSpies spies(manager);
    // In rows without %1, arg() returns the string unchanged, and Qt warns about the missing
    // placeholder. The empty row gives an empty QUrl.
    manager.download(QUrl(url.arg(m_service->url(InstallerPath).toString())), Version);
    // Started and failed at once, so the progress dialog shows the failure.
    QCOMPARE(spies.start.count(), 1);
    // Checked without any wait, so both signals must be emitted inside download() itself.
    QCOMPARE(spies.error.count(), 1);
    QTest::qWait(200);
    QCOMPARE(spies.finish.count(), 0);
    QVERIFY(m_service->requests().isEmpty());
    // init() removed the folder, so it may be missing or exist empty, but must hold nothing.
    QVERIFY(!QDir(downloadFolder()).exists() || QDir(downloadFolder()).isEmpty());
    QsLogging::LogHub::instance().flush(5000);
    const QStringList lines = log->matching(QStringLiteral("installer not downloaded: ") + logged);
    QsLogging::LogHub::instance().removeAllDestinations();
    QCOMPARE(lines.size(), 1);
    // The captured line begins with its level, which must be WARN.
    QVERIFY2(lines[0].startsWith(QStringLiteral("WARN")), qPrintable(lines[0]));
}

void DownloadTest::stallReportsAnErrorAndTheTransferGoesOn()
{
    const QByteArray payload = randomPayload(300 * 1024);
    FakeUpdateService::Resource installer;
    installer.body = payload;
    // No ranges are announced. The stall must raise one error without ending the transfer.
    installer.stallAfter = 100000;
    m_service->setResource(InstallerPath, installer);

    DownloadManager manager;
    DownloadSpies spies(manager);
    manager.download(m_service->url(InstallerPath), Version);
    QTRY_COMPARE_WITH_TIMEOUT(partSize(), qint64(installer.stallAfter), TransferWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(spies.error.count(), 1, TransferWaitMs);
    QCOMPARE(spies.finish.count(), 0);

    // Once the stall is released, the same transfer completes, and no second error is reported.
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
    // The digest of exactly the bytes the file is given below.
    const QString good = md5Of("installer bytes");
    QTest::newRow("same digest") << good << true << true;
    QTest::newRow("same digest in upper case") << good.toUpper() << true << true;
    QTest::newRow("other digest") << md5Of("other bytes") << true << false;
    // An empty digest counts as a failed check, not a skipped one.
    QTest::newRow("no digest") << QString() << true << false;
    QTest::newRow("file missing") << good << false << false;
}

void DownloadTest::packageCheck()
{
    QFETCH(QString, digest);
    QFETCH(bool, fileThere);
    QFETCH(bool, passes);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("castwell_51_amd64.deb"));
    if (fileThere) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("installer bytes");
    }

    VersionUpdate update;
    // The reply only needs to carry md5Code for the check. needUpdate is false and code 0.
    const QJsonObject reply{{QStringLiteral("code"), 0}, {QStringLiteral("needUpdate"), false},
                            {QStringLiteral("md5Code"), digest}};
    update.parseUpdateReply(QJsonDocument(reply).toJson());
    // The spies connect after parseUpdateReply, so only signals caused by the slot call below are
    // counted.
    QSignalSpy checking(&update, &VersionUpdate::EventCheckingFile);
    QSignalSpy finished(&update, &VersionUpdate::EventDownloadFinish);
    QSignalSpy failed(&update, &VersionUpdate::EventCheckingFileFailed);
    // Called directly, as the download's finish would trigger it. EventCheckingFile comes once,
    // followed by exactly one of the pass or fail signals.
    update.Slot_EventDownloadFinish(path);

    QCOMPARE(checking.count(), 1);
    QCOMPARE(finished.count(), passes ? 1 : 0);
    QCOMPARE(failed.count(), passes ? 0 : 1);
    // A file that failed is not left where someone could start it.
    QCOMPARE(QFile::exists(path), passes);
}

QTEST_GUILESS_MAIN(DownloadTest)
#include "tst_download.moc"
