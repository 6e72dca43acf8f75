/*
 * Runs the casting engine against a local receiver simulator on a private sound server and checks
 * the audio path end to end. Each test starts a ReceiverSimulator on a unique loopback address,
 * starts streaming, and reads the simulator's JSON records of datagrams and tone analysis. pactl
 * calls check that during a cast the virtual cable is the default sink and the speakers are muted.
 * They also check that both are put back and the state file is gone afterwards. init resets the
 * output setting, the default sink and the mute state before every test, so each test starts from
 * the same devices.
 */
#include "AudioRecorder.h"
#include "EngineCaster.h"
#include "EngineSettings.h"
#include "KSWindowsSDK.h"
#include "PulseControl.h"
#include "QuitOnSignal.h"
#include "ReceiverSimulator.h"
#include "SavedAudioState.h"
#include "TestEnvironment.h"
#include "ToneSignal.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <ctime>
#include <sys/resource.h>

namespace {

// Passed to the simulator as --data-port in every test that expects audio.
constexpr int DataPort = 51070;

struct Caster {
    explicit Caster(const QString &address)
        : engine(&param)
    {
        // strncpy copies at most 31 bytes into the zeroed buffer, so ip always ends in a
        // terminating zero.
        std::strncpy(ip, address.toLatin1().constData(), sizeof ip - 1);
        // param.ip points into this object's own buffer, so a Caster must stay where it was built.
        param.ip = ip;
        // The engine was given &param before this body ran, so these values land in the structure
        // it already points to.
        param.reconnectLimit = 4;
    }
    // Stopping in the destructor ends the stream even when a QVERIFY leaves a test early.
    ~Caster() { engine.KSStopStreaming(); }

    char ip[32] = {};
    KSWindowParam param;
    KSWindowsSDK engine;
};

QList<QJsonObject> datagrams(const ReceiverSimulator &sim)
{
    return sim.records(QStringLiteral("audio"), QStringLiteral("datagram"));
}

quint32 monotonicMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Truncated to 32 bits; the test only subtracts two such values, and unsigned subtraction
    // stays right across a wrap.
    return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
}

double cpuSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // User plus system time of the whole process, which includes the work of the engine running
    // inside it.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

class AudioChannelTest : public QObject
{
    Q_OBJECT

    QString address;
    QTemporaryDir dir;
    QString tone;

private slots:
    void initTestCase()
    {
        QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
        // The state file's directory is created up front so the file can be written there.
        QDir().mkpath(QFileInfo(AudioRecorder::defaultStateFile()).absolutePath());
        address = testenv::uniqueLoopbackAddress();
        tone = dir.filePath(QStringLiteral("tone.wav"));
        // A 60-second 1 kHz tone outlasts every wait in the tests, so playback never ends
        // mid-test; 1000 Hz is the frequency checked later.
        QVERIFY(writeToneWav(tone, 1000, 44100, 60));
    }

    void init()
    {
        // 1 sends the sound to the receiver; soundSettingStopsAndResumesTheDatagrams changes the
        // setting, so it is reset here.
        writeAudioOutputSetting(1);
        QVERIFY(pulse::setDefaultSink(pulse::speakers()));
        QVERIFY(pulse::setSinkMute(pulse::speakers(), false));
    }

    void toneReachesTheReceiverAndDevicesAreRestored_data()
    {
        QTest::addColumn<bool>("mutedBefore");
        QTest::addColumn<bool>("toneFirst");
        QTest::newRow("unmuted, tone playing before the cast") << false << true;
        QTest::newRow("muted, tone started during the cast") << true << false;
    }

    void toneReachesTheReceiverAndDevicesAreRestored()
    {
        QFETCH(bool, mutedBefore);
        QFETCH(bool, toneFirst);
        QVERIFY(pulse::setSinkMute(pulse::speakers(), mutedBefore));
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({QStringLiteral("--data-port"), QString::number(DataPort)}), qPrintable(sim.output()));
        pulse::Player player;
        if (toneFirst)
            QVERIFY(player.start(tone));

        // CPU and wall time are taken around the cast only, to report its share of one core.
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        Caster cast(address);
        cast.engine.KSStartStreaming();
        // Twenty datagrams show the audio path is running before the device state is checked.
        QVERIFY(sim.waitForRecords(QStringLiteral("audio"), QStringLiteral("datagram"), 20, 8000));
        QCOMPARE(pulse::defaultSink(), pulse::virtualCable());
        QCOMPARE(pulse::sinkMute(pulse::speakers()), 1);
        quint32 toneStart = 0;
        if (!toneFirst) {
            // Taken just before the player starts, so the onset delay below covers everything from
            // starting playback to arrival at the receiver.
            toneStart = monotonicMs();
            QVERIFY(player.start(tone));
        }
        // Four tone analyses from the receiver are awaited before the frequency and level are
        // checked.
        QVERIFY(sim.waitForRecords(QStringLiteral("audio"), QStringLiteral("tone"), 4, 10000));
        const double cpu = cpuSeconds() - cpuBefore;
        const double seconds = wall.elapsed() / 1000.0;
        cast.engine.KSStopStreaming();

        QCOMPARE(pulse::defaultSink(), pulse::speakers());
        QCOMPARE(pulse::sinkMute(pulse::speakers()), mutedBefore ? 1 : 0);
        // No state file may be left once the devices are restored.
        QVERIFY(!QFile::exists(AudioRecorder::defaultStateFile()));

        const QList<QJsonObject> all = datagrams(sim);
        QCOMPARE(all.first().value(QStringLiteral("seq")).toInt(), 0);
        // The first datagram must carry sequence number 0 and the fixed header prefix.
        QVERIFY(all.first().value(QStringLiteral("header")).toString().startsWith(QLatin1String("80600000")));
        qint64 transit = 0;
        quint32 onset = 0;
        for (int i = 0; i < all.size(); ++i) {
            const QJsonObject &d = all[i];
            QVERIFY(d.value(QStringLiteral("headerOk")).toBool());
            // seq must equal the index, so no datagram was lost, duplicated or reordered, and each
            // one holds 480 samples.
            QCOMPARE(d.value(QStringLiteral("seq")).toInt(), i);
            QCOMPARE(d.value(QStringLiteral("missing")).toInt(), 0);
            QCOMPARE(d.value(QStringLiteral("samples")).toInt(), 480);
            transit += d.value(QStringLiteral("transitMs")).toInt();
            // Only when the tone started during the cast: the first datagram louder than 0.05 RMS
            // marks the onset at the receiver.
            if (!onset && toneStart && d.value(QStringLiteral("rms")).toDouble() > 0.05)
                onset = quint32(d.value(QStringLiteral("arrival")).toDouble());
        }
        const QList<QJsonObject> tones = sim.records(QStringLiteral("audio"), QStringLiteral("tone"));
        const QJsonObject last = tones.last();
        // Within 5 Hz of the 1 kHz tone that was written; the measured value is printed on
        // failure.
        QVERIFY2(qAbs(last.value(QStringLiteral("dominantHz")).toDouble() - 1000) < 5,
                 qPrintable(QString::number(last.value(QStringLiteral("dominantHz")).toDouble())));
        QVERIFY(last.value(QStringLiteral("rms")).toDouble() > 0.1);
        // For example, 0.6 s of CPU over 12 s of wall time prints 5.0% of one core.
        qInfo("datagrams %d, mean send-to-arrival %.2f ms, CPU %.1f%% of one core over %.1f s",
              int(all.size()), double(transit) / all.size(), 100 * cpu / seconds, seconds);
        if (toneStart) {
            // A tone started during the cast must show up as a loud datagram at some point.
            QVERIFY(onset);
            qInfo("tone start to first loud datagram at the receiver: %d ms", int(onset - toneStart));
        }
    }

    void soundSettingStopsAndResumesTheDatagrams()
    {
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({QStringLiteral("--data-port"), QString::number(DataPort)}), qPrintable(sim.output()));
        pulse::Player player;
        QVERIFY(player.start(tone));
        Caster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY(sim.waitForRecords(QStringLiteral("audio"), QStringLiteral("datagram"), 20, 8000));

        // 0 sends the sound back to the PC while the cast goes on.
        writeAudioOutputSetting(0);
        // Within a packet or two the sound goes back to the PC.
        QVERIFY(ReceiverSimulator::waitUntil([] { return pulse::sinkMute(pulse::speakers()) == 0; }, 3000));
        // The 300 ms let datagrams already on the way arrive; no new one may come in the 600 ms
        // after the count.
        QTest::qWait(300);
        const int paused = datagrams(sim).size();
        QTest::qWait(600);
        QCOMPARE(datagrams(sim).size(), paused);

        writeAudioOutputSetting(1);
        // Resuming must add at least 20 datagrams and mute the speakers again.
        QVERIFY(sim.waitForRecords(QStringLiteral("audio"), QStringLiteral("datagram"), paused + 20, 5000));
        QCOMPARE(pulse::sinkMute(pulse::speakers()), 1);
        const QList<QJsonObject> all = datagrams(sim);
        for (int i = 0; i < all.size(); ++i) {
            // Sequence numbers run on without a gap across the pause, so none were used while the
            // sound was off.
            QCOMPARE(all[i].value(QStringLiteral("seq")).toInt(), i);
            QCOMPARE(all[i].value(QStringLiteral("missing")).toInt(), 0);
        }
    }

    void dataPortZeroStartsNoAudio()
    {
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({QStringLiteral("--data-port"), QStringLiteral("0")}), qPrintable(sim.output()));
        Caster cast(address);
        cast.engine.KSStartStreaming();
        // With data port 0 the session still runs, as the two OPTIONS requests show, but neither
        // the default sink nor the mute state is touched and no state file is written.
        QVERIFY(sim.waitForRequests(QStringLiteral("OPTIONS"), 2, 6000));
        QCOMPARE(pulse::defaultSink(), pulse::speakers());
        QCOMPARE(pulse::sinkMute(pulse::speakers()), 0);
        QVERIFY(!QFile::exists(AudioRecorder::defaultStateFile()));
    }

    // Without a sound server the cast goes on, silent, and the engine says
    // so once for the cast; with one it says nothing.
    void aMissingSoundServerIsReportedOncePerCast_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("sound server running") << true;
        QTest::newRow("no sound server") << false;
    }

    void aMissingSoundServerIsReportedOncePerCast()
    {
        QFETCH(bool, server);
        const QByteArray running = qgetenv("PULSE_SERVER");
        // A socket path that does not exist makes every connection to the sound server fail for
        // this row.
        if (!server)
            qputenv("PULSE_SERVER", "unix:/nonexistent/castwell-test");
        // The guard puts PULSE_SERVER back even when a QVERIFY leaves the test early.
        const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", running); });
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({QStringLiteral("--data-port"), QString::number(DataPort)}), qPrintable(sim.output()));
        EngineCaster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY(cast.events.waitFor(STREAM_CONNECTED));
        // Video packets show the cast goes on whether or not sound is available.
        QVERIFY(sim.waitForRecords(QStringLiteral("video"), QStringLiteral("packet"), 3, 8000));
        if (server)
            QVERIFY(sim.waitForRecords(QStringLiteral("audio"), QStringLiteral("datagram"), 5, 8000));
        else
            QTRY_COMPARE_WITH_TIMEOUT(cast.events.noSoundServerReports(), 1, 5000);
        cast.engine.KSStopStreaming();
        // The stop added no second report, so the engine reported once for the whole cast.
        QCOMPARE(cast.events.noSoundServerReports(), server ? 0 : 1);
        QCOMPARE(datagrams(sim).isEmpty(), !server);
    }

    void stateLeftByAnUnfinishedRunIsRestored()
    {
        // As a crash during a cast leaves it: the cable is the default, the
        // speakers are muted, and the state file says what they were.
        QVERIFY((SavedAudioState{pulse::speakers(), 0}.save(AudioRecorder::defaultStateFile())));
        QVERIFY(pulse::setDefaultSink(pulse::virtualCable()));
        QVERIFY(pulse::setSinkMute(pulse::speakers(), true));

        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({QStringLiteral("--data-port"), QString::number(DataPort)}), qPrintable(sim.output()));
        Caster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY(sim.waitForRecords(QStringLiteral("audio"), QStringLiteral("datagram"), 5, 8000));
        cast.engine.KSStopStreaming();
        QCOMPARE(pulse::defaultSink(), pulse::speakers());
        // The speakers end unmuted although they were muted when the cast began: the saved state
        // is restored, not the state found at the start.
        QCOMPARE(pulse::sinkMute(pulse::speakers()), 0);
        QVERIFY(!QFile::exists(AudioRecorder::defaultStateFile()));
    }

    void quitSignalEndsTheCastWithDevicesRestored()
    {
        ReceiverSimulator sim(address);
        QVERIFY2(sim.start({QStringLiteral("--data-port"), QString::number(DataPort)}), qPrintable(sim.output()));
        // Installed before the signal is raised, so SIGTERM ends the event loop instead of the
        // default action ending the process.
        QuitOnSignal quitOnSignal;
        Caster cast(address);
        cast.engine.KSStartStreaming();
        QVERIFY(sim.waitForRecords(QStringLiteral("audio"), QStringLiteral("datagram"), 5, 8000));
        // Queued, so the signal is raised once exec() below is running.
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        // A fallback: if the signal does not end the loop within 5 s, exec returns 1 and the
        // QCOMPARE fails instead of hanging.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(QuitOnSignal::receivedSignal(), SIGTERM);
        // What the main window's destruction does after the loop has ended.
        cast.engine.KSStopStreaming();
        QCOMPARE(pulse::defaultSink(), pulse::speakers());
        QCOMPARE(pulse::sinkMute(pulse::speakers()), 0);
    }
};

// Runs the tests under a QCoreApplication without a GUI; quitSignalEndsTheCastWithDevicesRestored
// runs its event loop.
QTEST_GUILESS_MAIN(AudioChannelTest)
#include "tst_audiochannel.moc"
