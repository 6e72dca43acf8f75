// The update check from the request to the package handed to a package
// installer, against a local stand-in for the update service and scripts in
// place of the desktop's installers, with a plain widget as the main window.
#include "LogHub.h"
#include "UpdateFixture.h"
#include "UpdateManager.h"
#include "UpdateSettings.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

namespace {

constexpr int FlowWaitMs = 15000;
const QString InstallerPath = QStringLiteral("/castwell.deb");
// 150 KiB of 'i' followed by a tail marker, so the body spans many network reads, and a cut-off
// download would lack "installer end" and fail the byte comparison after the install.
const QByteArray Installer = QByteArray(150 * 1024, 'i') + "installer end";

// Builds the compact JSON body of an update offer: code 0, needUpdate true, version "51" as text
// (one above the "50" sent by startCheck), an empty md5Code, percent-encoded updateInfo and
// force_update false. For example, offer({{"code",1}}) gives the same offer with code 1.
QByteArray offer(const QJsonObject &changes = QJsonObject())
{
    QJsonObject reply{{QStringLiteral("code"), 0},
                      {QStringLiteral("needUpdate"), true},
                      {QStringLiteral("versionCode"), QStringLiteral("51")},
                      {QStringLiteral("md5Code"), QString()},
                      {QStringLiteral("updateInfo"), QStringLiteral("%E6%96%B0%E7%89%88%E6%9C%AC%0A1.%20Faster+safer")},
                      {QStringLiteral("force_update"), false}};
    // QJsonObject::insert overwrites an existing key, so entries in changes replace the defaults,
    // and new keys such as packageUrl are added.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        reply.insert(it.key(), it.value());
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Lowercase hex MD5, as toHex writes it; callers upper-case it where the digest comparison is
// meant to ignore case.
QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Wraps a body as a fake service resource with a JSON content type and the given HTTP status, 200
// unless one is passed.
FakeUpdateService::Resource json(const QByteArray &body, int status = 200)
{
    FakeUpdateService::Resource resource;
    resource.body = body;
    resource.status = status;
    resource.contentType = "application/json";
    return resource;
}

// Finds a descendant by object name. A null parent or a missing child calls qFatal, which aborts
// the whole test run rather than only the current test, so callers can dereference the result
// without checking.
template<typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

// Each test gets a new fixture, window and manager from init, and cleanup destroys them, so no
// stored setting, logged line, request or launcher carries over from one test to the next.
class UpdateCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestCarriesTheFormButNoLogLineTheKey_data();
    void requestCarriesTheFormButNoLogLineTheKey();
    void serviceAddressFromTheSetting_data();
    void serviceAddressFromTheSetting();
    void httpsServiceIsAskedWithoutTheTestSetting();
    void answersWithoutAnOffer_data();
    void answersWithoutAnOffer();
    void offerHidesTheWindowAndCancelBringsItBack();
    void offerReachesTheLogCutAndEscaped();
    void offerClosedByTitleBarEndsTheApplication();
    void escapeHidesTheOfferOnly();
    void checkedPackageGoesToAPackageInstaller_data();
    void checkedPackageGoesToAPackageInstaller();
    void mismatchingInstallerIsNeverOpened();
    void localFileOfferIsNotFetched();
    void unansweredRequestTimesOut();

private:
    void startCheck();
    // These lookups return null while no top-level widget of that name exists, so waits check for
    // null before isVisible.
    QWidget *messageDialog() { return UpdateFixture::topLevel("UpdateMessageDialog"); }
    QWidget *progressDialog() { return UpdateFixture::topLevel("UpdateProgressDialog"); }
    QMessageBox *notOpenedBox()
    {
        return qobject_cast<QMessageBox *>(UpdateFixture::topLevel("PackageNotOpenedBox"));
    }
    // Starts a check and waits until the offer dialog is shown. It also requires the main window
    // to be hidden by then.
    void waitForOffer();
    void upgradeWithDigest(const QString &digest);

    // Installed once for all tests, so translated texts such as the progress labels compared below
    // come out in English.
    QTranslator m_english;
    std::unique_ptr<UpdateFixture> m_fixture;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<UpdateManager> m_manager;
};

void UpdateCheckTest::initTestCase()
{
    // A failing QVERIFY in initTestCase skips every test, so a missing translation resource stops
    // the run before any check.
    QVERIFY(m_english.load(QStringLiteral(":/res/res/en.qm")));
    QVERIFY(QCoreApplication::installTranslator(&m_english));
}

void UpdateCheckTest::init()
{
    m_fixture.reset(new UpdateFixture);
    // The fixture's service must already be listening, or the test fails here before any request
    // is made.
    QVERIFY(m_fixture->service().isListening());
    m_window.reset(new QWidget);
    // The window is shown before the manager is built, so the offer tests can observe it being
    // hidden and shown again.
    m_window->show();
    m_manager.reset(new UpdateManager(m_window.get()));
}

void UpdateCheckTest::cleanup()
{
    // Teardown runs in the reverse order of creation: the manager first, then the window it was
    // given, and the fixture last.
    m_manager.reset();
    m_window.reset();
    m_fixture.reset();
}

void UpdateCheckTest::startCheck()
{
    m_manager->requestUpdateInfo(UpdateSettings::appKey(), QStringLiteral("BrivanoClient"),
                                 UpdateSettings::serviceUrl(), QStringLiteral("50"), QStringLiteral("1.3.0.827"));
}

void UpdateCheckTest::waitForOffer()
{
    startCheck();
    // The first check guards against null, because the dialog may not exist until the reply has
    // been handled.
    QTRY_VERIFY_WITH_TIMEOUT(messageDialog() && messageDialog()->isVisible(), FlowWaitMs);
    QVERIFY(!m_window->isVisible());
}

void UpdateCheckTest::requestCarriesTheFormButNoLogLineTheKey_data()
{
    QTest::addColumn<bool>("withAdapter");
    QTest::addColumn<QByteArray>("macValue");
    // With the fixture's default adapters, the form carries UpdateFixture::Mac. After
    // useAdapters({}) the mac_address field is still sent, but empty.
    QTest::newRow("Wi-Fi adapter") << true << UpdateFixture::Mac.toLatin1();
    QTest::newRow("no adapter") << false << QByteArray();
}

void UpdateCheckTest::requestCarriesTheFormButNoLogLineTheKey()
{
    QFETCH(bool, withAdapter);
    QFETCH(QByteArray, macValue);
    if (!withAdapter)
        UpdateFixture::useAdapters({});
    // A reply with needUpdate false ends the flow at EventAlreadyNewestVersion, which is the
    // signal the spy waits for.
    m_fixture->service().setResource(QStringLiteral("/app_update.php"), json(R"({"code":0,"needUpdate":false})"));
    QSignalSpy newest(m_manager.get(), &UpdateManager::EventAlreadyNewestVersion);
    startCheck();
    QTRY_COMPARE_WITH_TIMEOUT(newest.count(), 1, FlowWaitMs);

    const QVector<FakeUpdateService::Request> posts = m_fixture->service().requestsFor("POST");
    // Exactly one POST shows that the check sent no retry and no second request.
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].path, QByteArray("/app_update.php"));
    QCOMPARE(posts[0].headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // Compared as raw bytes, so the field order app_key, version_code, mac_address and the
    // url-encoded form are both fixed.
    QCOMPARE(posts[0].body, "app_key=" + UpdateFixture::AppKey.toLatin1() + "&version_code=50&mac_address=" + macValue);

    // Each of these lines must be logged exactly once during a single check.
    QCOMPARE(m_fixture->log().matching(QStringLiteral("APP_NAME:BrivanoClient")).size(), 1);
    QCOMPARE(m_fixture->log().matching(QStringLiteral("VERSION_NAME:1.3.0.827")).size(), 1);
    QCOMPARE(m_fixture->log().matching(QStringLiteral("update timer start")).size(), 1);
    QCOMPARE(m_fixture->log().matching(QStringLiteral("already newest version")).size(), 1);
    // The app key is in the request body but must appear in no log line.
    QVERIFY(m_fixture->log().matching(UpdateFixture::AppKey).isEmpty());
}

void UpdateCheckTest::serviceAddressFromTheSetting_data()
{
    // %1 stands for the stand-in's address and port.
    QTest::addColumn<QString>("setting");
    // "Update/AllowPlainHttp" as written in settings.ini.
    QTest::addColumn<QString>("allowPlainHttp");
    // The one line saying why nothing was sent, and its level; empty when
    // the request goes to the service's path.
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("level");

    QTest::newRow("scheme, host and port") << "http://%1" << "true" << QString() << QString();
    QTest::newRow("trailing slash") << "http://%1/" << "true" << QString() << QString();
    QTest::newRow("with the service's path") << "http://%1/app_update.php" << "true" << QString() << QString();
    QTest::newRow("other path and query dropped") << "http://%1/svc/check.php?x=1#top" << "true" << QString()
                                                  << QString();
    const QString notSet = QStringLiteral("no update check: settings.ini names no update service");
    QTest::newRow("not set") << "" << "true" << notSet << "INFO";
    QTest::newRow("blank") << "  " << "true" << notSet << "INFO";
    const QString malformed = QStringLiteral("no update check: [Update] ServiceUrl is malformed");
    QTest::newRow("no scheme") << "%1" << "true" << malformed << "WARN";
    // 99999 is above the largest TCP port, 65535, so the address counts as malformed.
    QTest::newRow("bad port") << "http://127.0.0.1:99999" << "true" << malformed << "WARN";
    QTest::newRow("port not a number") << "http://127.0.0.1:80a" << "true" << malformed << "WARN";
    const QString needsHttps = QStringLiteral("no update check: the update service must be reached over https");
    QTest::newRow("plain http without the test setting") << "http://%1" << "false" << needsHttps << "WARN";
    // Only "true" and "1" turn the test setting on.
    QTest::newRow("test setting \"TRUE\"") << "http://%1" << "TRUE" << QString() << QString();
    QTest::newRow("test setting \"1\"") << "http://%1" << "1" << QString() << QString();
    // Every value here other than "true" or "1", in any case, leaves the test setting off, so
    // plain http is refused.
    for (const char *off : {"no", "off", "yes", "2", "on", ""})
        QTest::addRow("test setting \"%s\"", off) << "http://%1" << QString::fromLatin1(off) << needsHttps << "WARN";
    QTest::newRow("other scheme") << "ftp://%1" << "true"
                                  << "no update check: the update service address is no https address of a host"
                                  << "WARN";
}

void UpdateCheckTest::serviceAddressFromTheSetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, allowPlainHttp);
    QFETCH(QString, refusal);
    QFETCH(QString, level);
    const QUrl base = m_fixture->service().url(QString());
    UpdateFixture::storeSetting(QStringLiteral("Update/ServiceUrl"),
                                setting.arg(base.host() + QLatin1Char(':') + QString::number(base.port())));
    UpdateFixture::storeSetting(QStringLiteral("Update/AllowPlainHttp"), allowPlainHttp);
    m_fixture->service().setResource(QStringLiteral("/app_update.php"), json(R"({"code":0,"needUpdate":false})"));
    QSignalSpy newest(m_manager.get(), &UpdateManager::EventAlreadyNewestVersion);
    startCheck();

    // Restates the rule from the data rows: "1", or "true" in any letter case. For example, "TRUE"
    // is on and "yes" is off.
    const bool plainHttpOn = allowPlainHttp == QLatin1String("1") || allowPlainHttp.toLower() == QLatin1String("true");
    const QStringList plainHttpWarnings = m_fixture->log().matching(QStringLiteral("plain http allowed"));
    // Applies only to rows that aim plain http at the service. There a "plain http allowed" line
    // must exist exactly when the setting is on, and each such line must be at WARN level.
    if (setting.startsWith(QLatin1String("http://%1"))) {
        QVERIFY2(plainHttpOn == !plainHttpWarnings.isEmpty(), qPrintable(plainHttpWarnings.join('\n')));
        for (const QString &line : plainHttpWarnings)
            QVERIFY2(line.startsWith(QLatin1String("WARN")), qPrintable(line));
    }
    if (refusal.isEmpty()) {
        // Every accepted address, including one with another path and a query, must post to
        // /app_update.php on the same host.
        QTRY_COMPARE_WITH_TIMEOUT(newest.count(), 1, FlowWaitMs);
        const QVector<FakeUpdateService::Request> posts = m_fixture->service().requestsFor("POST");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].path, QByteArray("/app_update.php"));
        return;
    }
    // A refusal gives no event to wait for, so a fixed pause gives any stray request time to
    // arrive before the check that none did.
    QTest::qWait(300);
    QVERIFY(m_fixture->service().requests().isEmpty());
    const QStringList lines = m_fixture->log().matching(refusal);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(level), qPrintable(lines[0]));
    // Neither a request error nor the timer start may be logged, which shows the refusal comes
    // before any request is made or timer is started.
    QVERIFY(m_fixture->log().matching(QStringLiteral("update request errorCode")).isEmpty());
    QVERIFY(m_fixture->log().matching(QStringLiteral("update timer start")).isEmpty());
    QCOMPARE(newest.count(), 0);
}

void UpdateCheckTest::httpsServiceIsAskedWithoutTheTestSetting()
{
    // A loopback port nobody listens on: the request is made and refused
    // there (an https the network library could not speak would be 301).
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    UpdateFixture::storeSetting(QStringLiteral("Update/ServiceUrl"), QStringLiteral("https://127.0.0.1:%1").arg(port));
    // The setting is stored as false to show that an https address needs no test setting.
    UpdateFixture::storeSetting(QStringLiteral("Update/AllowPlainHttp"), false);
    startCheck();
    QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->log().matching(QStringLiteral("update request errorCode is")).isEmpty(),
                             FlowWaitMs);
    // The enum value of ConnectionRefusedError is logged, exactly once, so the https request
    // really was attempted.
    QCOMPARE(m_fixture->log().matching(QStringLiteral("update request errorCode is %1")
                                           .arg(int(QNetworkReply::ConnectionRefusedError)))
                 .size(),
             1);
    QVERIFY(m_fixture->log().matching(QStringLiteral("no update check")).isEmpty());
    // The logged URL shows /app_update.php appended to a base that has no path.
    QCOMPARE(m_fixture->log().matching(QStringLiteral("APP_UPDATE_URL:https://127.0.0.1:%1/app_update.php").arg(port))
                 .size(),
             1);
}

void UpdateCheckTest::answersWithoutAnOffer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // skipped is the SkipVersionNumber to store (0 stores nothing), logged is a substring to wait
    // for, and newest is how often EventAlreadyNewestVersion should fire.
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("newest");

    QTest::newRow("no newer version") << QByteArray(R"({"code":0,"needUpdate":false})") << 200 << 0
                                      << "already newest version" << 1;
    QTest::newRow("service declines") << offer({{QStringLiteral("code"), 1}}) << 200 << 0 << "already newest version"
                                      << 1;
    // A body that is not JSON still counts as newest once, whereas a JSON array is logged raw and
    // emits nothing.
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << 200 << 0 << "version check failed" << 1;
    QTest::newRow("not an object") << QByteArray("[51]") << 200 << 0 << "[51]" << 0;
    // The stored skip number 51 equals the offered version "51", so no dialog appears.
    QTest::newRow("skipped version") << offer() << 200 << 51 << "this is skip version" << 0;
    // A number is no version text: it reads as 0, which is what nothing stored reads as.
    QTest::newRow("version as number") << offer({{QStringLiteral("versionCode"), 51}}) << 200 << 0
                                       << "this is skip version" << 0;
    // 300 * 1024 characters of updateInfo push the body past the manager's size limit.
    QTest::newRow("over-long reply") << offer({{QStringLiteral("updateInfo"), QString(300 * 1024, QLatin1Char('x'))}})
                                     << 200 << 0 << "update reply too large" << 0;
    // 401 is QNetworkReply::InternalServerError, the error Qt reports for an HTTP 500.
    QTest::newRow("server error") << QByteArray("{}") << 500 << 0 << "update request errorCode is 401" << 0;
}

void UpdateCheckTest::answersWithoutAnOffer()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, skipped);
    QFETCH(QString, logged);
    QFETCH(int, newest);
    if (skipped)
        UpdateFixture::storeSetting(QStringLiteral("Update/SkipVersionNumber"), skipped);
    m_fixture->service().setResource(QStringLiteral("/app_update.php"), json(body, status));
    QSignalSpy newestSpy(m_manager.get(), &UpdateManager::EventAlreadyNewestVersion);
    startCheck();
    QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->log().matching(logged).isEmpty(), FlowWaitMs); 
    // A short pause lets any late dialog or signal appear before the negative checks.
    QTest::qWait(100);

    QCOMPARE(newestSpy.count(), newest);
    // Without an offer, the main window stays up and neither dialog is shown.
    QVERIFY(m_window->isVisible());
    QVERIFY(!messageDialog()->isVisible());
    QVERIFY(!progressDialog()->isVisible());
}

void UpdateCheckTest::offerHidesTheWindowAndCancelBringsItBack()
{
    m_fixture->service().setResource(QStringLiteral("/app_update.php"), json(offer()));
    waitForOffer();
    QWidget *dialog = messageDialog();
    // The Ignore button is not shown for this offer.
    QVERIFY(!child<QPushButton>(dialog, "BtnIgnore")->isVisible());
    QCOMPARE(child<QTextEdit>(dialog, "updateContentLable")->toPlainText(),
             QString::fromUtf8("新版本\n1. Faster+safer"));
    // The log records the offered version, a skip version of 0 because nothing is stored, and
    // forceUpdate 0.
    QCOMPARE(m_fixture->log().matching(QStringLiteral("VersionCode: 51  skipVersionCode: 0 forceUpdate:0")).size(), 1);

    QTest::mouseClick(child<QPushButton>(dialog, "BtnCancel"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QVERIFY(m_window->isVisible());
    QTest::qWait(100);
    // Cancel leads to no HEAD request for a package and records no exit.
    QVERIFY(m_fixture->service().requestsFor("HEAD").isEmpty());
    QVERIFY(m_fixture->exitCodes().isEmpty());
}

// A service's text can neither flood the log nor write lines of its own.
void UpdateCheckTest::offerReachesTheLogCutAndEscaped()
{
    // 100000 extra characters take the text well past the 2000-character limit checked below. The
    // embedded newline followed by a line-like prefix must not turn into a log line of its own.
    const QString text = QStringLiteral("Faster\nINFO  2026-01-01 00:00:00.000 forged line ") + QString(100000, 'x');
    m_fixture->service().setResource(QStringLiteral("/app_update.php"),
                                     json(offer({{QStringLiteral("updateInfo"), text}})));
    waitForOffer();
    // Flushing first means every line written so far is in the log before it is read.
    QsLogging::LogHub::instance().flush(5000);
    // An empty pattern matches every line, so the loop checks the whole log.
    const QStringList lines = m_fixture->log().matching(QString());
    // The text is still logged, not dropped, but only inside an escaped single line.
    QVERIFY(!m_fixture->log().matching(QStringLiteral("forged line")).isEmpty());
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line.left(200)));
        QVERIFY2(line.size() < 2000, qPrintable(QStringLiteral("%1 characters: %2").arg(line.size()).arg(line.left(200))));
    }
}

void UpdateCheckTest::offerClosedByTitleBarEndsTheApplication()
{
    m_fixture->service().setResource(QStringLiteral("/app_update.php"), json(offer()));
    waitForOffer();
    // close() acts like the title bar button: exactly one exit with code 0 is recorded.
    messageDialog()->close();
    QCOMPARE(m_fixture->exitCodes(), QVector<int>{0});
}

void UpdateCheckTest::escapeHidesTheOfferOnly()
{
    m_fixture->service().setResource(QStringLiteral("/app_update.php"), json(offer()));
    waitForOffer();
    // Unlike close(), Escape only hides the dialog: the main window stays hidden, nothing exits
    // and no package is requested.
    QTest::keyClick(messageDialog(), Qt::Key_Escape);
    QVERIFY(!messageDialog()->isVisible());
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_fixture->exitCodes().isEmpty());
    QTest::qWait(100);
    QVERIFY(m_fixture->service().requestsFor("HEAD").isEmpty());
}

// Publishes the installer, offers it with the given digest, accepts with BtnOk and waits for the
// progress dialog. The two leading spaces in packageUrl must be trimmed, because the package test
// later finds the full download on disk.
void UpdateCheckTest::upgradeWithDigest(const QString &digest)
{
    FakeUpdateService::Resource installer;
    installer.body = Installer;
    // The resource also answers range requests.
    installer.acceptRanges = true;
    m_fixture->service().setResource(InstallerPath, installer);
    const QString url = m_fixture->service().url(InstallerPath).toString();
    m_fixture->service().setResource(QStringLiteral("/app_update.php"),
                                     json(offer({{QStringLiteral("packageUrl"), QStringLiteral("  ") + url},
                                                 {QStringLiteral("md5Code"), digest}})));
    waitForOffer();
    QTest::mouseClick(child<QPushButton>(messageDialog(), "BtnOk"), Qt::LeftButton);
    QVERIFY(!messageDialog()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(progressDialog()->isVisible(), FlowWaitMs);
}

void UpdateCheckTest::checkedPackageGoesToAPackageInstaller_data()
{
    using B = FakeLaunchers::Behaviour;
    // The configured program: "" none, "absent" a path to nothing, else
    // the name of a launcher below.
    QTest::addColumn<QString>("configured");
    // The fake launchers: name, behaviour and exit code, in threes.
    QTest::addColumn<QVariantList>("launchers");
    // The programs started, in order.
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<bool>("quits");

    // Makes one name, behaviour, exit-code triple for a launcher that exits with code; triples are
    // joined with +.
    const auto exits = [](const char *name, int code) { return QVariantList{name, int(B::Exit), code}; };
    const QVariantList allPresent = exits("installer", 0) + exits("gnome-software", 0) + exits("xdg-open", 0);
    QTest::newRow("configured program exits 0") << "installer" << allPresent << QStringList{"installer"} << true;
    QTest::newRow("configured program still running")
        << "installer" << (QVariantList{"installer", int(B::Stay), 0} + exits("xdg-open", 0))
        << QStringList{"installer"} << true;
    QTest::newRow("configured program missing: GNOME Software")
        << "absent" << (exits("gnome-software", 0) + exits("xdg-open", 0)) << QStringList{"gnome-software"} << true;
    // The installer exits 2 and GNOME Software crashes, so all three programs start in order, and
    // xdg-open's 0 ends the client.
    QTest::newRow("failures before xdg-open")
        << "installer"
        << (exits("installer", 2) + QVariantList{"gnome-software", int(B::Crash), 0} + exits("xdg-open", 0))
        << QStringList{"installer", "gnome-software", "xdg-open"} << true;
    // With no launcher at all and the configured path missing, nothing starts and the not-opened
    // box is shown instead.
    QTest::newRow("no launcher at all") << "absent" << QVariantList() << QStringList() << false;
    // xdg-open's answer without a desktop it knows: "Unable to detect a launcher".
    QTest::newRow("every launcher fails")
        << "installer" << (exits("installer", 1) + exits("gnome-software", 1) + exits("xdg-open", 3))
        << QStringList{"installer", "gnome-software", "xdg-open"} << false;
}

void UpdateCheckTest::checkedPackageGoesToAPackageInstaller()
{
    QFETCH(QString, configured);
    QFETCH(QVariantList, launchers);
    QFETCH(QStringList, started);
    QFETCH(bool, quits);
    FakeLaunchers &fakes = m_fixture->launchers();
    // The i + 2 bound skips an incomplete trailing triple instead of reading past the list.
    for (int i = 0; i + 2 < launchers.size(); i += 3)
        fakes.add(launchers[i].toString(), FakeLaunchers::Behaviour(launchers[i + 1].toInt()),
                  launchers[i + 2].toInt());
    // "absent" names a path inside the fakes' folder where no file exists, so the configured
    // program cannot start.
    if (configured == QLatin1String("absent"))
        fakes.configure(fakes.folder() + QStringLiteral("/absent"));
    else if (!configured.isEmpty())
        fakes.configure(configured);

    // The digest is upper-cased, while md5Of writes lowercase, so every row needs a
    // case-insensitive comparison to reach the install.
    upgradeWithDigest(md5Of(Installer).toUpper());
    // The package is expected in the Downloads folder, named after the offered version 51.
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                             .absoluteFilePath(QStringLiteral("castwell_51_amd64.deb"));
    // Either the client ends with code 0, or the not-opened box appears; each row expects exactly
    // one of these.
    if (quits)
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->exitCodes(), QVector<int>{0}, FlowWaitMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(notOpenedBox() && notOpenedBox()->isVisible(), FlowWaitMs);

    QStringList programs;
    // Each call records the program name first, then its arguments.
    for (const QStringList &call : fakes.calls()) {
        programs.append(call.first());
        // Each is given the checked package, GNOME Software as its local file.
        const QStringList expected = call.first() == QLatin1String("gnome-software")
            ? QStringList{call.first(), QStringLiteral("--local-filename"), path}
            : QStringList{call.first(), path};
        QCOMPARE(call, expected);
    }
    QCOMPARE(programs, started);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The saved file must hold exactly the served bytes, including the tail marker.
    QVERIFY(file.readAll() == Installer);
    QCOMPARE(m_fixture->log().matching(QStringLiteral("do install ") + path).size(), 1);

    if (quits) {
        QVERIFY(!m_window->isVisible());
        QVERIFY(!notOpenedBox() || !notOpenedBox()->isVisible());
        // A launcher still running when the client ends runs on.
        m_manager.reset();
        for (int i = 0; i + 2 < launchers.size(); i += 3) {
            if (launchers[i + 1].toInt() == int(FakeLaunchers::Behaviour::Stay))
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(fakes.ended(launchers[i].toString())),
                                         (FakeLaunchers::StaySeconds + 5) * 1000);
        }
        return;
    }
    // The client runs on with its window, and says where the package is.
    QTest::qWait(200);
    QVERIFY(m_fixture->exitCodes().isEmpty());
    QVERIFY(m_window->isVisible());
    QVERIFY(!progressDialog()->isVisible());
    QVERIFY2(notOpenedBox()->text().contains(path), qPrintable(notOpenedBox()->text()));
    const QStringList warnings = m_fixture->log().matching(QStringLiteral("no package installer took"));
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].startsWith(QLatin1String("WARN")) && warnings[0].contains(path), qPrintable(warnings[0]));
    // Ok closes the box and still records no exit.
    QTest::mouseClick(notOpenedBox()->button(QMessageBox::Ok), Qt::LeftButton);
    QVERIFY(!notOpenedBox()->isVisible());
    QVERIFY(m_fixture->exitCodes().isEmpty());
}

void UpdateCheckTest::mismatchingInstallerIsNeverOpened()
{
    m_fixture->launchers().add(QStringLiteral("xdg-open"), FakeLaunchers::Behaviour::Exit);
    // The digest belongs to other bytes, so the check of the downloaded file fails.
    upgradeWithDigest(md5Of("some other build"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->log().matching(QStringLiteral("MD5 check failed")).isEmpty(), FlowWaitMs);

    QCOMPARE(child<QLabel>(progressDialog(), "progressLable")->text(), QStringLiteral("Check File Failed "));
    QVERIFY(m_fixture->launchers().calls().isEmpty());
    QVERIFY(m_fixture->exitCodes().isEmpty());
    // After a failed check, no .deb file is left in Downloads.
    QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
                .entryList(QStringList{QStringLiteral("*.deb")}, QDir::Files)
                .isEmpty());

    // Only the progress dialog's Cancel ends it.
    QTest::mouseClick(child<QDialogButtonBox>(progressDialog(), "buttonBox")->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    // Cancel records exit code 0, and still no launcher is started.
    QCOMPARE(m_fixture->exitCodes(), QVector<int>{0});
    QVERIFY(m_fixture->launchers().calls().isEmpty());
}

void UpdateCheckTest::localFileOfferIsNotFetched()
{
    // xdg-open is present, so any attempt to open a package would show up in calls().
    m_fixture->launchers().add(QStringLiteral("xdg-open"), FakeLaunchers::Behaviour::Exit);
    // A reply naming a local file with that file's true digest.
    QTemporaryDir folder;
    const QString local = folder.filePath(QStringLiteral("castwell_51_amd64.deb"));
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Installer);
    file.close();
    // The offer names a file: URL together with that file's correct digest.
    m_fixture->service().setResource(
        QStringLiteral("/app_update.php"),
        json(offer({{QStringLiteral("packageUrl"), QUrl::fromLocalFile(local).toString()},
                    {QStringLiteral("md5Code"), md5Of(Installer)}})));
    waitForOffer();
    QTest::mouseClick(child<QPushButton>(messageDialog(), "BtnOk"), Qt::LeftButton);

    QVERIFY(progressDialog()->isVisible());
    // The label reads "DownloadError" right after the click, with no wait.
    QCOMPARE(child<QLabel>(progressDialog(), "progressLable")->text(), QStringLiteral("DownloadError"));
    // The pause gives a late launcher start time to show before the check.
    QTest::qWait(200);
    QVERIFY(m_fixture->launchers().calls().isEmpty());
    QVERIFY(m_fixture->exitCodes().isEmpty());
}

void UpdateCheckTest::unansweredRequestTimesOut()
{
    // With the service set silent, the check can only end through the manager's own timeout.
    m_fixture->service().setSilent(true);
    QElapsedTimer elapsed;
    elapsed.start();
    startCheck();
    // Error code 5 is QNetworkReply::OperationCanceledError. The wait allows CheckTimeoutMs plus 8
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->log().matching(QStringLiteral("update request errorCode is 5")).isEmpty(),
                             UpdateManager::CheckTimeoutMs + 8000);

    // Coarse timers may fire up to 5 % early, never much earlier.
    QVERIFY2(elapsed.elapsed() >= UpdateManager::CheckTimeoutMs * 95 / 100,
             qPrintable(QString::number(elapsed.elapsed())));
    const QStringList lines = m_fixture->log().matching(QStringLiteral("check timeout"));
    QCOMPARE(lines.size(), 1);
    // A single POST shows that nothing is retried after the timeout.
    QCOMPARE(m_fixture->service().requestsFor("POST").size(), 1);
    QVERIFY(m_window->isVisible());
    QVERIFY(!messageDialog()->isVisible());
}

QTEST_MAIN(UpdateCheckTest)
#include "tst_updatecheck.moc"
