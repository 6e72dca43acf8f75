/*
 * Checks the settings accessors against the INI file in the per-user data folder. initTestCase
 * names the application, and the folder path ends with that name; init deletes the file so each
 * test starts from the defaults. writeRaw and fileText go around the accessors, to plant values
 * the setters would not write and to read the file as it is on disk.
 */
#include "DataFolder.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QtTest>

class SettingsTest : public QObject
{
    Q_OBJECT

    void writeRaw(const QString &key, const QVariant &value)
    {
        QSettings settings(settingsFilePath(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    QByteArray fileText()
    {
        QFile f(settingsFilePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        QVERIFY(dataFolderPath().startsWith(qEnvironmentVariable("HOME")));
        QVERIFY(dataFolderPath().endsWith(QStringLiteral("/BrivanoClient")));
        QVERIFY(ensureDataFolder());
        // 0x0077 covers every group and other permission bit, so the folder must belong to its
        // owner alone.
        QCOMPARE(QFile::permissions(dataFolderPath()) & 0x0077, QFileDevice::Permissions());
    }

    void init() { QFile::remove(settingsFilePath()); }

    void freshProfileReadsTheDefaults()
    {
        QCOMPARE(getMouseEnable(), 1);
        QCOMPARE(getSoundEnable(), 1);
        QCOMPARE(getTouchEnable(), 1);
        QCOMPARE(getAspectRatio(), 0);
        QCOMPARE(getStreamMode(), 0);
        QCOMPARE(getAuthUrl(), QString());
        QCOMPARE(getConnectUrl(), QString());
        QCOMPARE(getLogUrl(), QString());
        QCOMPARE(getMac2ipUrl(), QString());
        QCOMPARE(getPingServerUrl(), QString());
        // Reading defaults must not create the file.
        QVERIFY(!QFile::exists(settingsFilePath()));
    }

    void writesAreOnDiskAtOnceInTheirSections()
    {
        setStreamMode(1);
        setAspectRatio(1);
        setExtendScreenEnable(0);
        setMouseEnable(0);
        QCOMPARE(getAspectRatio(), 1);
        QCOMPARE(getMouseEnable(), 0);
        const QByteArray text = fileText();
        // QSettings writes keys that have no section under [General] and sorts the keys in each
        // section, so extend_screen_enable comes before stream_mode although it was set later.
        QVERIFY(text.contains("[General]\nextend_screen_enable=0\nstream_mode=1\n"));
        QVERIFY(text.contains("[other]\nAspectRatio=1\nMouseEnable=0\n"));
    }

    void nonNumericValuesReadAsZero()
    {
        writeRaw(QStringLiteral("/other/TouchEnable"), QStringLiteral("yes"));
        writeRaw(QStringLiteral("/other/AspectRatio"), QStringLiteral("wide"));
        // "yes" and "wide" do not convert to numbers, so they read as 0, not as the defaults.
        QCOMPARE(getTouchEnable(), 0);
        QCOMPARE(getAspectRatio(), 0);
    }

    void pingServerUrlLosesOnlyALowerCaseHttpPrefix_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("http") << "http://ping.example/path" << "ping.example/path";
        QTest::newRow("upper case") << "HTTP://ping.example/path" << "HTTP://ping.example/path";
        QTest::newRow("https") << "https://ping.example" << "https://ping.example";
        QTest::newRow("bare") << "ping.example" << "ping.example";
        QTest::newRow("only scheme") << "http://" << "";
    }
    void pingServerUrlLosesOnlyALowerCaseHttpPrefix()
    {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        writeRaw(QStringLiteral("/url/ping_server_url"), stored);
        QCOMPARE(getPingServerUrl(), read);
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
