// Casts moving 1080p content with castwell-cast to the receiver simulator and
// prints the frame rate, the time of each step per frame, the latency up to
// the decoded picture, CPU and memory, beside the same figures of
// `ffmpeg -f x11grab ... -c:v libx264` with the cast's encoder settings on the
// same display, and beside libx264 alone on the same pictures (the floor of
// any cast with those settings). Once on all cores, once on two; every setup
// is run --repeats times (default 3), ours and the references in turn, and
// each figure is printed as the median of the repeats with their range.
//
// --portal --cast-cpus LIST runs the casts on those cores and everything else
// (the Wayland session, its software-rendering compositor, the simulator) on
// the others: the encoder's slice threads then wait for no core the desktop
// holds, and the two paths are compared on their own work.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "ChangedPictures.h"
#include "MovingWindow.h"
#include "Settings.h"
#include "ShareDialogDriver.h"
#include "VideoEncoderParameters.h"
#include "VideoSettings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

struct Spread {
    double median = NAN;
    double p99 = NAN;
};

Spread spread(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    s.median = values[values.size() / 2];
    s.p99 = values[std::min(values.size() - 1, size_t(std::ceil(values.size() * 0.99)) - 1)];
    return s;
}

qint64 steadyMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// utime + stime of a process, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return NAN;
    const QByteArray text = file.readAll();
    // Fields after the command name, which may hold blanks, start at "state".
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return NAN;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The machine's CPU time so far, all of it and the part the hypervisor gave
// to other guests (steal), in clock ticks: on a shared host every figure
// below moves with that part.
struct MachineTicks {
    double total = NAN;
    double steal = NAN;
};

MachineTicks machineTicks()
{
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // "cpu  user nice system idle iowait irq softirq steal guest guest_nice"
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    if (fields.size() < 9 || fields[0] != "cpu")
        return {};
    MachineTicks t{0, fields[8].toDouble()};
    for (int i = 1; i <= 8; ++i)
        t.total += fields[i].toDouble();
    return t;
}

double stealPercent(const MachineTicks &from, const MachineTicks &to)
{
    const double total = to.total - from.total;
    return total > 0 ? 100 * (to.steal - from.steal) / total : NAN;
}

double statusMb(qint64 pid, const char *key)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return NAN;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return NAN;
}

QString binary(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// Runs a program, optionally on given cores, and keeps everything it prints.
class Child
{
public:
    Child(const QString &program, const QStringList &args, const QString &cpus = QString(),
          const QString &workDir = QString(), const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        m_process.setProcessEnvironment(env);
        if (!workDir.isEmpty())
            m_process.setWorkingDirectory(workDir);
        if (cpus.isEmpty())
            m_process.start(program, args);
        else
            m_process.start(QStringLiteral("taskset"), QStringList{QStringLiteral("-c"), cpus, program} + args);
        m_process.waitForStarted(5000);
    }
    ~Child() { stop(); }

    qint64 pid() const { return m_process.processId(); }
    void pump()
    {
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
    }
    bool waitForOutput(const QByteArray &text, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            pump();
            if (m_out.contains(text))
                return true;
            if (m_process.state() != QProcess::Running)
                return false;
            m_process.waitForReadyRead(50);
        }
        return false;
    }
    bool waitForExit(int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (m_process.state() == QProcess::Running && t.elapsed() < timeoutMs) {
            pump();
            m_process.waitForFinished(50);
        }
        pump();
        return m_process.state() == QProcess::NotRunning && m_process.exitCode() == 0;
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
        pump();
    }
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    const QByteArray &out() const { return m_out; }
    const QByteArray &err() const { return m_err; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

// Lets the event loop read the children's pipes while time passes, so that
// none fills and blocks its writer.
void pass(int ms, const std::vector<Child *> &children, const std::function<void()> &everySecond = {})
{
    QElapsedTimer t;
    t.start();
    qint64 nextSecond = 1000;
    while (t.elapsed() < ms) {
        for (Child *c : children)
            c->pump();
        if (everySecond && t.elapsed() >= nextSecond) {
            everySecond();
            nextSecond += 1000;
        }
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

struct Frame {
    qint64 startUs;
    double captureMs, convertMs, encodeMs, sendMs;
};

std::vector<Frame> frameTimings(const QByteArray &log)
{
    std::vector<Frame> frames;
    for (const QByteArray &line : log.split('\n')) {
        const int at = line.indexOf("frame timing ");
        if (at < 0)
            continue;
        const QList<QByteArray> f = line.mid(at + 13).trimmed().split(' ');
        if (f.size() < 5)
            continue;
        frames.push_back({f[0].toLongLong(), f[1].toDouble() / 1000, f[2].toDouble() / 1000, f[3].toDouble() / 1000,
                          f[4].toDouble() / 1000});
    }
    return frames;
}

// Decoded times (folded CLOCK_MONOTONIC ms) of the frame packets, in order.
std::vector<double> decodedTimes(const QString &recordPath)
{
    std::vector<double> times;
    QFile file(recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return times;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject r = QJsonDocument::fromJson(line).object();
        if (r.value(QLatin1String("channel")).toString() == QLatin1String("video")
            && r.value(QLatin1String("event")).toString() == QLatin1String("packet")
            && r.value(QLatin1String("type")).toInt() == 257 && r.value(QLatin1String("frames")).toInt() > 0)
            times.push_back(r.value(QLatin1String("mono")).toDouble());
    }
    return times;
}

struct Result {
    double fps = NAN;
    double cpuMsPerFrame = NAN;
    double hwmMb = NAN;
    double rssStartMb = NAN;
    double rssEndMb = NAN;
    double stealPercent = NAN;
    // The compositor's frames: pictures whose content changed, and every
    // picture it delivered.
    double producedFps = NAN;
    double deliveredFps = NAN;
    Spread capture, convert, encode, send, inHandToWire, startToWire, toDecoded;
    std::vector<double> rss;
    QString problem;
};

struct Setup {
    QString content;
    int fps;
    QString castCpus;  // empty: all cores
    QString otherCpus; // animator and simulator when the cast is pinned
    // A Wayland session's desktop through the portal: the content is a
    // window of this process, the frames the compositor produced are
    // counted by producedFrames.
    bool portal = false;
    // The X display of the run; empty: this process's.
    QString display;
};

// The compositor's frame counts of the screen, for portal setups.
std::function<uint64_t()> g_producedFrames;
std::function<uint64_t()> g_deliveredFrames;

int g_run = 0;

// The Video group of "Kestro.ini" as every run uses it: defaults but the rate.
void writeVideoIni(const QString &path, int fps)
{
    QFile ini(path);
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[Video]\nfps=%1\n").arg(fps).toLatin1());
}

// The setup's content drawn at 60 fps on the other cores; null when it does
// not come up.
std::unique_ptr<Child> startAnimator(const Setup &s, const QProcessEnvironment &env)
{
    auto animator = std::make_unique<Child>(binary(QStringLiteral("screen-animator")),
                                            QStringList{s.content, QStringLiteral("--fps"), QStringLiteral("60")},
                                            s.otherCpus, QString(), env);
    return animator->waitForOutput("ready", 5000) ? std::move(animator) : nullptr;
}

// ffmpeg's input of the whole 1920x1080 display at the setup's rate.
QStringList x11grabInput(const Setup &s)
{
    return {QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-framerate"), QString::number(s.fps),
            QStringLiteral("-video_size"), QStringLiteral("1920x1080"), QStringLiteral("-i"),
            qEnvironmentVariable("DISPLAY")};
}

Result runCast(const Setup &s, int seconds)
{
    Result r;
    QTemporaryDir dir;
    writeVideoIni(dir.filePath(QStringLiteral("Kestro.ini")), s.fps);
    const QString address = QStringLiteral("127.0.77.%1").arg(++g_run);
    const QString record = dir.filePath(QStringLiteral("record.jsonl"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!s.display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), s.display);
    env.insert(QStringLiteral("CASTWELL_SESSION"), s.portal ? QStringLiteral("wayland") : QStringLiteral("x11"));
    const std::unique_ptr<Child> animator = s.portal ? nullptr : startAnimator(s, env);
    Child sim(binary(QStringLiteral("castwell-receiver-sim")),
              {QStringLiteral("--bind"), address, QStringLiteral("--record"), record}, s.otherCpus);
    if ((!s.portal && !animator) || !sim.waitForOutput("ready", 5000)) {
        r.problem = QStringLiteral("animator or simulator did not start");
        return r;
    }
    env.insert(QStringLiteral("CASTWELL_FRAME_TIMING"), QStringLiteral("1"));
    Child cast(binary(QStringLiteral("castwell-cast")), {QStringLiteral("--receiver"), address, QStringLiteral("--verbose")},
               s.castCpus, dir.path(), env);
    if (!cast.waitForOutput("event 0", 10000)) {
        r.problem = QStringLiteral("no cast: ") + QString::fromLocal8Bit(cast.out() + cast.err()).right(400);
        return r;
    }
    std::vector<Child *> all{&sim, &cast};
    if (animator)
        all.push_back(animator.get());
    pass(2000, all);

    const qint64 t0 = steadyMicros();
    const double cpu0 = cpuSeconds(cast.pid());
    const MachineTicks machine0 = machineTicks();
    const uint64_t produced0 = s.portal ? g_producedFrames() : 0;
    const uint64_t delivered0 = s.portal ? g_deliveredFrames() : 0;
    r.rssStartMb = statusMb(cast.pid(), "VmRSS:");
    pass(seconds * 1000, all, [&] { r.rss.push_back(statusMb(cast.pid(), "VmRSS:")); });
    const qint64 t1 = steadyMicros();
    const double cpu1 = cpuSeconds(cast.pid());
    r.stealPercent = stealPercent(machine0, machineTicks());
    if (s.portal) {
        r.producedFps = double(g_producedFrames() - produced0) / ((t1 - t0) / 1e6);
        r.deliveredFps = double(g_deliveredFrames() - delivered0) / ((t1 - t0) / 1e6);
    }
    r.rssEndMb = statusMb(cast.pid(), "VmRSS:");
    r.hwmMb = statusMb(cast.pid(), "VmHWM:");
    pass(300, all);
    cast.stop();
    pass(300, {&sim});
    sim.stop();
    if (sim.crashed())
        r.problem += QStringLiteral("simulator crashed; ");

    const std::vector<Frame> frames = frameTimings(cast.err());
    const std::vector<double> decoded = decodedTimes(record);
    std::vector<double> capture, convert, encode, send, inHand, fromStart, toDecoded;
    int inWindow = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame &f = frames[i];
        if (f.startUs < t0 || f.startUs >= t1)
            continue;
        ++inWindow;
        capture.push_back(f.captureMs);
        convert.push_back(f.convertMs);
        encode.push_back(f.encodeMs);
        send.push_back(f.sendMs);
        inHand.push_back(f.convertMs + f.encodeMs + f.sendMs);
        fromStart.push_back(f.captureMs + f.convertMs + f.encodeMs + f.sendMs);
        if (i < decoded.size())
            toDecoded.push_back(decoded[i] - std::fmod(f.startUs / 1000.0, 4294967296.0));
    }
    // The frame in flight when the cast stops may be cut short.
    if (decoded.size() + 1 < frames.size())
        r.problem += QStringLiteral("%1 frames sent, %2 decoded").arg(frames.size()).arg(decoded.size());
    const double window = (t1 - t0) / 1e6;
    r.fps = inWindow / window;
    r.cpuMsPerFrame = inWindow ? (cpu1 - cpu0) * 1000 / inWindow : NAN;
    r.capture = spread(capture);
    r.convert = spread(convert);
    r.encode = spread(encode);
    r.send = spread(send);
    r.inHandToWire = spread(inHand);
    r.startToWire = spread(fromStart);
    r.toDecoded = spread(toDecoded);
    return r;
}

// ffmpeg's frame counter from its -progress output, with the time each came.
struct Progress {
    qint64 atUs = 0;
    qint64 frame = -1;
};

Progress latestProgress(const QByteArray &out, qint64 atUs)
{
    Progress p;
    // The last line may still be incomplete.
    const QList<QByteArray> lines = out.left(out.lastIndexOf('\n')).split('\n');
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith("frame=")) {
            p.frame = line->mid(6).trimmed().toLongLong();
            p.atUs = atUs;
            break;
        }
    }
    return p;
}

// Cores in a taskset list such as "0,1" or "2-7"; all of them when empty.
int coreCount(const QString &cpus)
{
    if (cpus.isEmpty())
        return QThread::idealThreadCount();
    int n = 0;
    for (const QString &part : cpus.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.split(QLatin1Char('-'));
        n += range.size() == 2 ? range[1].toInt() - range[0].toInt() + 1 : 1;
    }
    return n;
}

// libx264 as the cast opens it: the engine's defaults for the Video group at
// this frame rate on a 1920x1080 primary screen, 4:2:0, one slice thread per
// core the process may use. Without these ffmpeg would encode 4:4:4 at CRF 23
// with frame threads, which is not the same work.
QStringList referenceEncoderArgs(const Setup &s)
{
    QTemporaryDir dir;
    const QString iniPath = dir.filePath(QStringLiteral("Kestro.ini"));
    writeVideoIni(iniPath, s.fps);
    const VideoSettings v = VideoSettings::load(iniPath, QSize(1920, 1080));
    const int bitrate = int(v.bitrate);
    const auto number = [](qint64 n) { return QString::number(n); };
    return {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("superfast"),
            QStringLiteral("-tune"), QStringLiteral("zerolatency"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), QStringLiteral("-b:v"), number(bitrate), QStringLiteral("-maxrate"),
            number(clampedVideoRate(bitrate, v.rcMaxRateFactor)), QStringLiteral("-bufsize"),
            number(clampedVideoRate(bitrate, v.rcBufferSizeFactor)), QStringLiteral("-g"),
            number(clampedVideoGopSize(v.gopSize)), QStringLiteral("-keyint_min"), number(v.frameRate),
            QStringLiteral("-qblur"), QString::number(double(v.qblur)), QStringLiteral("-qcomp"),
            QString::number(double(v.qcompress)), QStringLiteral("-refs"), QStringLiteral("1"), QStringLiteral("-bf"),
            QStringLiteral("0"), QStringLiteral("-threads"), number(coreCount(s.castCpus)),
            QStringLiteral("-thread_type"), QStringLiteral("slice"), QStringLiteral("-flags"),
            QStringLiteral("+low_delay+global_header"), QStringLiteral("-flags2"), QStringLiteral("+fast")};
}

// ffmpeg encoding `input` with the cast's settings on the cast's cores, to
// nothing: its frame rate, CPU per frame and memory over `seconds`, after two
// seconds to settle. The animator's pipes are read meanwhile.
void measureEncode(const Setup &s, const QStringList &input, Child &animator, int seconds, Result &r)
{
    Child ffmpeg(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-nostats"),
                             QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-progress"),
                             QStringLiteral("pipe:1"), QStringLiteral("-stats_period"), QStringLiteral("0.1")}
                     + input + referenceEncoderArgs(s)
                     + QStringList{QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
                 s.castCpus);
    if (!ffmpeg.waitForOutput("frame=", 10000)) {
        r.problem = QStringLiteral("ffmpeg: ") + QString::fromLocal8Bit(ffmpeg.err()).right(400);
        return;
    }
    const std::vector<Child *> all{&animator, &ffmpeg};
    pass(2000, all);
    const Progress p0 = latestProgress(ffmpeg.out(), steadyMicros());
    const double cpu0 = cpuSeconds(ffmpeg.pid());
    const MachineTicks machine0 = machineTicks();
    r.rssStartMb = statusMb(ffmpeg.pid(), "VmRSS:");
    pass(seconds * 1000, all);
    const Progress p1 = latestProgress(ffmpeg.out(), steadyMicros());
    const double cpu1 = cpuSeconds(ffmpeg.pid());
    r.stealPercent = stealPercent(machine0, machineTicks());
    r.rssEndMb = statusMb(ffmpeg.pid(), "VmRSS:");
    r.hwmMb = statusMb(ffmpeg.pid(), "VmHWM:");
    const qint64 frames = p1.frame - p0.frame;
    r.fps = frames / ((p1.atUs - p0.atUs) / 1e6);
    r.cpuMsPerFrame = frames > 0 ? (cpu1 - cpu0) * 1000 / frames : NAN;
}

Result runReference(const Setup &s, int seconds)
{
    Result r;
    const std::unique_ptr<Child> animator = startAnimator(s, QProcessEnvironment::systemEnvironment());
    if (!animator) {
        r.problem = QStringLiteral("animator did not start");
        return r;
    }
    measureEncode(s, x11grabInput(s), *animator, seconds, r);
    return r;
}

// libx264 alone on pictures of the same content: two seconds of the
// animator grabbed once as 4:2:0 into memory, then encoded in a loop, paced at
// the setup's rate, with the cast's settings on the cast's cores. What the
// cast spends above this is its own capture, conversion and sending.
Result runEncoderAlone(const Setup &s, int seconds)
{
    Result r;
    QTemporaryDir dir(QStringLiteral("/dev/shm/bench_video.XXXXXX"));
    const QString frames = dir.filePath(QStringLiteral("frames.yuv"));
    const QStringList raw{QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-video_size"),
                          QStringLiteral("1920x1080"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    // The animator keeps drawing while the encoder runs, so that the machine
    // carries the same load as in the other two runs.
    const std::unique_ptr<Child> animator = startAnimator(s, QProcessEnvironment::systemEnvironment());
    if (!animator) {
        r.problem = QStringLiteral("animator did not start");
        return r;
    }
    {
        Child grab(QStringLiteral("ffmpeg"),
                   QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                               QStringLiteral("error")}
                       + x11grabInput(s) + QStringList{QStringLiteral("-frames:v"), QString::number(2 * s.fps)} + raw
                       + QStringList{QStringLiteral("-y"), frames});
        if (!grab.waitForExit(15000) || QFileInfo(frames).size() < qint64(1920) * 1080 * 3 / 2 * s.fps) {
            r.problem = QStringLiteral("grab: ") + QString::fromLocal8Bit(grab.err()).right(400);
            return r;
        }
    }
    measureEncode(s,
                  QStringList{QStringLiteral("-re"), QStringLiteral("-stream_loop"), QStringLiteral("-1")} + raw
                      + QStringList{QStringLiteral("-framerate"), QString::number(s.fps), QStringLiteral("-i"), frames},
                  *animator, seconds, r);
    return r;
}

QString num(double v, int decimals = 1)
{
    return std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'f', decimals);
}

// The median of the repeats of one figure with their range, so that one
// noisy run shows as a wide range instead of deciding the figure.
struct Repeated {
    double median = NAN;
    double low = NAN;
    double high = NAN;
};

Repeated repeated(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }), values.end());
    Repeated r;
    if (values.empty())
        return r;
    std::sort(values.begin(), values.end());
    r.median = values[values.size() / 2];
    r.low = values.front();
    r.high = values.back();
    return r;
}

QString cell(const Repeated &r, int decimals)
{
    if (std::isnan(r.median))
        return QStringLiteral("-");
    return QStringLiteral("%1 [%2-%3]").arg(num(r.median, decimals), num(r.low, decimals), num(r.high, decimals));
}

// One setup's runs: ours, the reference's and the encoder's alone, paired by
// repeat.
struct Runs {
    std::vector<Result> ours;
    std::vector<Result> theirs;
    std::vector<Result> alone;

    Repeated of(const std::vector<Result> &results, const std::function<double(const Result &)> &figure) const
    {
        std::vector<double> values;
        for (const Result &r : results)
            values.push_back(figure(r));
        return repeated(values);
    }
    Repeated ratio(const std::function<double(const Result &)> &figure) const { return ratio(ours, theirs, figure); }
    static Repeated ratio(const std::vector<Result> &a, const std::vector<Result> &b,
                          const std::function<double(const Result &)> &figure)
    {
        std::vector<double> values;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            values.push_back(figure(a[i]) / figure(b[i]));
        return repeated(values);
    }
    Repeated aboveAlone(const std::function<double(const Result &)> &figure) const
    {
        std::vector<double> values;
        for (size_t i = 0; i < ours.size() && i < alone.size(); ++i)
            values.push_back(figure(ours[i]) - figure(alone[i]));
        return repeated(values);
    }
};

constexpr int CellWidth = 40;

void printTable(const QString &title, const std::vector<Setup> &setups, const std::vector<Runs> &runs)
{
    std::printf("\n== %s ==\n", qPrintable(title));
    std::printf("%-34s", "median [min-max] of the repeats");
    for (const Setup &s : setups)
        std::printf("%-*s", CellWidth, qPrintable(QStringLiteral("%1 @%2").arg(s.content).arg(s.fps)));
    std::printf("\n");
    auto row = [&](const char *name, const std::function<QString(const Runs &)> &text) {
        std::printf("%-34s", name);
        for (const Runs &r : runs)
            std::printf("%-*s", CellWidth, qPrintable(text(r)));
        std::printf("\n");
    };
    auto ours = [](const std::function<double(const Result &)> &figure, int decimals) {
        return [figure, decimals](const Runs &r) { return cell(r.of(r.ours, figure), decimals); };
    };
    auto spreadRow = [&](const char *name, Spread Result::*member) {
        row(name, [member](const Runs &r) {
            return cell(r.of(r.ours, [member](const Result &x) { return (x.*member).median; }), 2) + QStringLiteral(" / ")
                + cell(r.of(r.ours, [member](const Result &x) { return (x.*member).p99; }), 1);
        });
    };
    const auto fps = [](const Result &r) { return r.fps; };
    const auto cpu = [](const Result &r) { return r.cpuMsPerFrame; };
    row("fps ours", ours(fps, 1));
    row("fps ffmpeg", [&](const Runs &r) { return cell(r.of(r.theirs, fps), 1); });
    row("fps ratio ours/ffmpeg", [&](const Runs &r) { return cell(r.ratio(fps), 2); });
    spreadRow("capture ms med / p99", &Result::capture);
    spreadRow("convert ms med / p99", &Result::convert);
    spreadRow("encode ms med / p99", &Result::encode);
    spreadRow("send ms med / p99", &Result::send);
    spreadRow("frame in hand->wire ms med / p99", &Result::inHandToWire);
    spreadRow("capture start->wire ms med / p99", &Result::startToWire);
    spreadRow("capture start->decoded med / p99", &Result::toDecoded);
    row("CPU ms/frame ours", ours(cpu, 2));
    row("CPU ms/frame ffmpeg", [&](const Runs &r) { return cell(r.of(r.theirs, cpu), 2); });
    row("CPU ratio ours/ffmpeg", [&](const Runs &r) { return cell(r.ratio(cpu), 2); });
    row("CPU ms/frame x264 alone", [&](const Runs &r) { return cell(r.of(r.alone, cpu), 2); });
    row("CPU ratio x264 alone/ffmpeg", [&](const Runs &r) { return cell(Runs::ratio(r.alone, r.theirs, cpu), 2); });
    row("CPU ms/frame ours above alone", [&](const Runs &r) { return cell(r.aboveAlone(cpu), 2); });
    row("VmHWM MB ours", ours([](const Result &r) { return r.hwmMb; }, 0));
    row("VmHWM MB ffmpeg", [&](const Runs &r) { return cell(r.of(r.theirs, [](const Result &x) { return x.hwmMb; }), 0); });
    row("VmRSS MB start (ours)", ours([](const Result &r) { return r.rssStartMb; }, 0));
    row("VmRSS MB end (ours)", ours([](const Result &r) { return r.rssEndMb; }, 0));
    // How much of the machine the host took meanwhile: figures taken at a
    // high steal say more about the host than about the code.
    const auto steal = [](const Result &r) { return r.stealPercent; };
    row("host steal % during ours", ours(steal, 1));
    row("host steal % during ffmpeg", [&](const Runs &r) { return cell(r.of(r.theirs, steal), 1); });
    for (size_t i = 0; i < setups.size(); ++i) {
        for (size_t k = 0; k < runs[i].ours.size(); ++k) {
            const QString ourProblem = runs[i].ours[k].problem;
            const QString theirProblem = k < runs[i].theirs.size() ? runs[i].theirs[k].problem : QString();
            const QString aloneProblem = k < runs[i].alone.size() ? runs[i].alone[k].problem : QString();
            if (!ourProblem.isEmpty() || !theirProblem.isEmpty() || !aloneProblem.isEmpty())
                std::printf("  note %s @%d run %zu: %s %s %s\n", qPrintable(setups[i].content), setups[i].fps, k + 1,
                            qPrintable(ourProblem), qPrintable(theirProblem), qPrintable(aloneProblem));
        }
    }
    // One line to compare runs by.
    std::printf("summary %s:", qPrintable(title));
    for (size_t i = 0; i < setups.size(); ++i) {
        const Runs &r = runs[i];
        std::printf(" | %s@%d fps %s (ffmpeg %s), hand->wire p50 %s p99 %s, CPU ratio %s (x264 alone %s)",
                    qPrintable(setups[i].content), setups[i].fps, qPrintable(cell(r.of(r.ours, fps), 1)),
                    qPrintable(cell(r.of(r.theirs, fps), 1)),
                    qPrintable(cell(r.of(r.ours, [](const Result &x) { return x.inHandToWire.median; }), 2)),
                    qPrintable(cell(r.of(r.ours, [](const Result &x) { return x.inHandToWire.p99; }), 1)),
                    qPrintable(cell(r.ratio(cpu), 2)), qPrintable(cell(Runs::ratio(r.alone, r.theirs, cpu), 2)));
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The portal setup beside the X11 one (a private Xvfb), the same content and
// rates, the compositor just as busy: ours against the frames the compositor
// produced, and frame to wire beside the X11 path's.
void printPortalTable(const std::vector<Setup> &setups, const std::vector<Runs> &portal,
                      const std::vector<Runs> &x11)
{
    std::printf("\n== Wayland session, desktop portal (PipeWire) beside X11 (MIT-SHM) ==\n");
    std::printf("%-34s", "median [min-max] of the repeats");
    for (const Setup &s : setups)
        std::printf("%-*s", CellWidth, qPrintable(QStringLiteral("%1 @%2").arg(s.content).arg(s.fps)));
    std::printf("\n");
    auto row = [&](const char *name, const std::function<QString(size_t)> &text) {
        std::printf("%-34s", name);
        for (size_t i = 0; i < setups.size(); ++i)
            std::printf("%-*s", CellWidth, qPrintable(text(i)));
        std::printf("\n");
    };
    const auto fps = [](const Result &r) { return r.fps; };
    const auto produced = [](const Result &r) { return r.producedFps; };
    row("fps portal", [&](size_t i) { return cell(portal[i].of(portal[i].ours, fps), 1); });
    row("fps the compositor produced", [&](size_t i) { return cell(portal[i].of(portal[i].ours, produced), 1); });
    row("  of which it delivered (w/ repeats)", [&](size_t i) {
        return cell(portal[i].of(portal[i].ours, [](const Result &r) { return r.deliveredFps; }), 1);
    });
    row("ratio sent/produced", [&](size_t i) {
        std::vector<double> v;
        for (const Result &r : portal[i].ours)
            v.push_back(r.fps / r.producedFps);
        return cell(repeated(v), 3);
    });
    // The goal: every produced frame up to the set rate, which no pacing
    // may pass.
    row("ratio sent/min(produced, rate)", [&](size_t i) {
        std::vector<double> v;
        for (const Result &r : portal[i].ours)
            v.push_back(r.fps / std::min(r.producedFps, double(setups[i].fps)));
        return cell(repeated(v), 3);
    });
    row("fps X11", [&](size_t i) { return cell(x11[i].of(x11[i].ours, fps), 1); });
    auto spreadRows = [&](const char *name, Spread Result::*member) {
        const auto text = [member](const Runs &r) {
            return cell(r.of(r.ours, [member](const Result &x) { return (x.*member).median; }), 2) + QStringLiteral(" / ")
                + cell(r.of(r.ours, [member](const Result &x) { return (x.*member).p99; }), 1);
        };
        row(qPrintable(QStringLiteral("%1 portal").arg(QLatin1String(name))), [&](size_t i) { return text(portal[i]); });
        row(qPrintable(QStringLiteral("%1 X11").arg(QLatin1String(name))), [&](size_t i) { return text(x11[i]); });
    };
    spreadRows("capture ms p50/p99", &Result::capture);
    // Where frame->wire goes: the conversion, the encode (and the send).
    spreadRows("convert ms p50/p99", &Result::convert);
    spreadRows("encode ms p50/p99", &Result::encode);
    spreadRows("frame->wire ms p50/p99", &Result::inHandToWire);
    spreadRows("start->wire ms p50/p99", &Result::startToWire);
    row("frame->wire p50 portal - X11 ms", [&](size_t i) {
        std::vector<double> v;
        for (size_t k = 0; k < portal[i].ours.size() && k < x11[i].ours.size(); ++k)
            v.push_back(portal[i].ours[k].inHandToWire.median - x11[i].ours[k].inHandToWire.median);
        return cell(repeated(v), 2);
    });
    const auto cpu = [](const Result &r) { return r.cpuMsPerFrame; };
    row("CPU ms/frame portal", [&](size_t i) { return cell(portal[i].of(portal[i].ours, cpu), 2); });
    row("CPU ms/frame X11", [&](size_t i) { return cell(x11[i].of(x11[i].ours, cpu), 2); });
    row("CPU ms/frame portal - X11", [&](size_t i) {
        std::vector<double> v;
        for (size_t k = 0; k < portal[i].ours.size() && k < x11[i].ours.size(); ++k)
            v.push_back(portal[i].ours[k].cpuMsPerFrame - x11[i].ours[k].cpuMsPerFrame);
        return cell(repeated(v), 2);
    });
    const auto steal = [](const Result &r) { return r.stealPercent; };
    row("host steal % portal", [&](size_t i) { return cell(portal[i].of(portal[i].ours, steal), 1); });
    row("host steal % X11", [&](size_t i) { return cell(x11[i].of(x11[i].ours, steal), 1); });
    for (size_t i = 0; i < setups.size(); ++i) {
        for (size_t k = 0; k < portal[i].ours.size(); ++k) {
            const QString a = portal[i].ours[k].problem;
            const QString b = k < x11[i].ours.size() ? x11[i].ours[k].problem : QString();
            if (!a.isEmpty() || !b.isEmpty())
                std::printf("  note %s @%d run %zu: portal %s, X11 %s\n", qPrintable(setups[i].content), setups[i].fps,
                            k + 1, qPrintable(a), qPrintable(b));
        }
    }
    std::fflush(stdout);
}

// A private X server for the X11 side of the portal comparison.
std::unique_ptr<Child> startXvfb(QString *display)
{
    auto server = std::make_unique<Child>(QStringLiteral("Xvfb"),
                                          QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                      QStringLiteral("-screen"), QStringLiteral("0"),
                                                      QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                                                      QStringLiteral("tcp")});
    if (!server->waitForOutput("\n", 10000)) {
        std::fprintf(stderr, "bench_video: Xvfb: %s\n", server->err().right(400).constData());
        return nullptr;
    }
    *display = QStringLiteral(":") + QString::fromLatin1(server->out().trimmed());
    return server;
}

// Run inside a headless GNOME session (run-test.sh wayland,lab): the first
// cast's dialog is answered as a user would, later casts use the approval.
// A list of cores as taskset takes it ("0-3,6"); false when it is not one.
bool parseCpuList(const char *text, cpu_set_t *set)
{
    CPU_ZERO(set);
    const QList<QByteArray> parts = QByteArray(text).split(',');
    for (const QByteArray &part : parts) {
        const QList<QByteArray> ends = part.split('-');
        if (ends.size() > 2)
            return false;
        bool firstOk = false;
        bool lastOk = false;
        const int first = ends[0].toInt(&firstOk);
        const int last = ends.last().toInt(&lastOk);
        if (!firstOk || !lastOk || first < 0 || last < first || last >= CPU_SETSIZE)
            return false;
        for (int cpu = first; cpu <= last; ++cpu)
            CPU_SET(cpu, set);
    }
    return CPU_COUNT(set) > 0;
}

// The cores this process may run on.
int ownCpuCount()
{
    cpu_set_t mine;
    return sched_getaffinity(0, sizeof mine, &mine) == 0 ? CPU_COUNT(&mine) : 0;
}

// Moves this process, and so the session and every helper it starts, off the
// cast's cores.
bool leaveCastCpus(const char *castCpus)
{
    cpu_set_t cast, mine;
    if (!parseCpuList(castCpus, &cast) || sched_getaffinity(0, sizeof mine, &mine) != 0) {
        std::fprintf(stderr, "bench_video: --cast-cpus %s is not a list of cores\n", castCpus);
        return false;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &cast))
            CPU_CLR(cpu, &mine);
    }
    if (CPU_COUNT(&mine) == 0 || sched_setaffinity(0, sizeof mine, &mine) != 0) {
        std::fprintf(stderr, "bench_video: --cast-cpus %s leaves no core for the desktop\n", castCpus);
        return false;
    }
    return true;
}

int runPortal(int seconds, int repeats, const QStringList &only, const QString &castCpus)
{
    ShareDialogDriver user;
    QString why;
    if (!user.start(&why)) {
        std::fprintf(stderr, "bench_video: %s\n", qPrintable(why));
        return 1;
    }
    // The video path alone: without receiver input a cast asks for a plain
    // screen cast, whose approval the later casts reuse (a remote desktop
    // session would ask at every cast).
    setTouchEnable(0);
    {
        QTemporaryDir dir;
        Child sim(binary(QStringLiteral("castwell-receiver-sim")), {QStringLiteral("--bind"), QStringLiteral("127.0.78.1")});
        Child cast(binary(QStringLiteral("castwell-cast")), {QStringLiteral("--receiver"), QStringLiteral("127.0.78.1")},
                   QString(), dir.path());
        if (!sim.waitForOutput("ready", 5000) || !user.share(&why) || !cast.waitForOutput("event 0", 30000)) {
            std::fprintf(stderr, "bench_video: the portal's dialog was not answered: %s\n", qPrintable(why));
            return 1;
        }
    }
    // The dialogs are answered: the compositor's own stream only counts frames from here on.
    const ChangedPictures compositorFrames(user.truth());
    g_producedFrames = [&compositorFrames] { return compositorFrames.changed(); };
    g_deliveredFrames = [&compositorFrames] { return compositorFrames.delivered(); };
    QString display;
    const std::unique_ptr<Child> xvfb = startXvfb(&display);
    if (!xvfb) {
        std::fprintf(stderr, "bench_video: no X server for the X11 side\n");
        return 1;
    }
    std::vector<Setup> setups;
    for (int fps : {30, 60}) {
        if (only.isEmpty() || only.contains(QStringLiteral("scroll@%1").arg(fps)))
            setups.push_back({QStringLiteral("scroll"), fps, castCpus, QString(), false, QString()});
    }
    std::vector<Runs> portal(setups.size());
    std::vector<Runs> x11(setups.size());
    for (int k = 0; k < repeats; ++k) {
        for (size_t i = 0; i < setups.size(); ++i) {
            MovingWindow window(setups[i].content, setups[i].fps);
            window.showFullScreen();
            window.setMoving(true);
            Setup portalSetup = setups[i];
            portalSetup.portal = true;
            portal[i].ours.push_back(runCast(portalSetup, seconds));
            // The window keeps moving: the compositor's load on the machine
            // stays the same for the X11 run.
            Setup x11Setup = setups[i];
            x11Setup.display = display;
            x11[i].ours.push_back(runCast(x11Setup, seconds));
        }
    }
    printPortalTable(setups, portal, x11);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    bool portal = false;
    const char *castCpus = nullptr;
    for (int i = 1; i < argc; ++i) {
        portal = portal || std::strcmp(argv[i], "--portal") == 0;
        if (std::strcmp(argv[i], "--cast-cpus") == 0 && i + 1 < argc)
            castCpus = argv[i + 1];
    }
    // Before the session starts, so that it starts on the other cores.
    if (portal && castCpus && !leaveCastCpus(castCpus))
        return 2;
    // Without a display (or, for the portal setup, a Wayland session), run
    // again on a private one.
    if (portal ? qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") : qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::vector<char *> args{const_cast<char *>(CASTWELL_SOURCE_DIR "/tests/env/run-test.sh"),
                                 const_cast<char *>(portal ? "wayland,lab" : "x11"), const_cast<char *>("--")};
        const QByteArray self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath().toLocal8Bit();
        args.push_back(const_cast<char *>(self.constData()));
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(args[0], args.data());
        std::perror("run-test.sh");
        return 1;
    }
    // A full-screen window needs no frame; Qt would draw one itself.
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    std::unique_ptr<QCoreApplication> application;
    if (portal)
        application = std::make_unique<QGuiApplication>(argc, argv);
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication &app = *application;
    // The portal's approval and the encoder settings stay in this run's home.
    QCoreApplication::setApplicationName(QStringLiteral("BrivanoClient"));
    int seconds = 15;
    int memorySeconds = 60;
    int repeats = 3;
    QStringList only;
    QString castCpuList;
    const QStringList a = app.arguments();
    for (int i = 1; i < a.size(); i += 2) {
        const QString value = i + 1 < a.size() ? a[i + 1] : QString();
        if (a[i] == QLatin1String("--portal")) {
            --i;
            continue;
        }
        if (a[i] == QLatin1String("--seconds") && !value.isEmpty())
            seconds = value.toInt();
        else if (a[i] == QLatin1String("--memory-seconds") && !value.isEmpty())
            memorySeconds = value.toInt();
        else if (a[i] == QLatin1String("--repeats") && !value.isEmpty())
            repeats = std::max(1, value.toInt());
        else if (a[i] == QLatin1String("--setups") && !value.isEmpty())
            only = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a[i] == QLatin1String("--cast-cpus") && portal && !value.isEmpty())
            castCpuList = value;
        else {
            std::fprintf(stderr, "usage: bench_video [--portal] [--seconds N] [--memory-seconds N] [--repeats N] "
                                 "[--setups scroll@30,scroll@60,noise@30,noise@60] [--portal --cast-cpus LIST]\n");
            return 2;
        }
    }

    if (portal) {
        std::printf("bench_video --portal: %d cores, %d s per run, %d repeats, Wayland %s\n",
                    QThread::idealThreadCount(), seconds, repeats, qPrintable(qEnvironmentVariable("WAYLAND_DISPLAY")));
        if (!castCpuList.isEmpty())
            std::printf("casts on cores %s, the desktop and the simulator on the %d others\n",
                        qPrintable(castCpuList), ownCpuCount());
        return runPortal(seconds, repeats, only, castCpuList);
    }
    const int cores = QThread::idealThreadCount();
    std::printf("bench_video: %d cores, %d s per run, %d repeats, display %s\n", cores, seconds, repeats,
                qPrintable(qEnvironmentVariable("DISPLAY")));
    struct Pinning {
        QString title, cast, other;
    };
    const std::vector<Pinning> pinnings{
        {QStringLiteral("all %1 cores").arg(cores), QString(), QString()},
        {QStringLiteral("cast and ffmpeg pinned to cores 0,1 (animator, simulator on 2-%1)").arg(cores - 1),
         QStringLiteral("0,1"), QStringLiteral("2-%1").arg(cores - 1)},
    };
    for (const Pinning &p : pinnings) {
        std::vector<Setup> setups;
        for (const char *content : {"scroll", "noise"}) {
            for (int fps : {30, 60}) {
                const QString name = QStringLiteral("%1@%2").arg(QLatin1String(content)).arg(fps);
                if (only.isEmpty() || only.contains(name))
                    setups.push_back({QString::fromLatin1(content), fps, p.cast, p.other, false, QString()});
            }
        }
        // Ours and the reference take turns, so that a burst of load on the
        // machine falls on both.
        std::vector<Runs> runs(setups.size());
        for (int k = 0; k < repeats; ++k) {
            for (size_t i = 0; i < setups.size(); ++i) {
                runs[i].ours.push_back(runCast(setups[i], seconds));
                runs[i].theirs.push_back(runReference(setups[i], seconds));
                runs[i].alone.push_back(runEncoderAlone(setups[i], seconds));
            }
        }
        printTable(p.title, setups, runs);
    }

    if (memorySeconds > 0) {
        const Result r = runCast({QStringLiteral("scroll"), 60, QString(), QString(), false, QString()}, memorySeconds);
        std::printf("\n== memory over %d s (scroll @60, all cores) ==\nVmRSS MB each second:", memorySeconds);
        for (double mb : r.rss)
            std::printf(" %.0f", mb);
        std::printf("\nVmHWM %.0f MB, fps %.1f %s\n", r.hwmMb, r.fps, qPrintable(r.problem));
    }
    return 0;
}
