/*
 * Small synchronous wrappers around the pactl and paplay command-line tools, used by the audio
 * tests to read and set the default sink and a sink's mute state. Sink names come from environment
 * variables with built-in defaults. Player runs paplay as a child process and kills it when
 * destroyed.
 */
#include "PulseControl.h"

namespace pulse {

namespace {
QString pactl(const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    // Success only when pactl finishes within 5 seconds, exits normally and returns 0. The trimmed
    // output is returned even on failure, so callers must check ok.
    const bool done = process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}
} // namespace

QString speakers()
{
    // The environment variable overrides the default name, so the tests can run against a setup
    // with other sink names.
    return qEnvironmentVariable("CASTWELL_PULSE_SPEAKERS_SINK", QStringLiteral("speakers"));
}

QString virtualCable()
{
    return qEnvironmentVariable("CASTWELL_PULSE_VIRTUAL_SINK", QStringLiteral("castwell_virtual"));
}

QString defaultSink()
{
    return pactl({QStringLiteral("get-default-sink")});
}

bool setDefaultSink(const QString &sink)
{
    bool ok = false;
    pactl({QStringLiteral("set-default-sink"), sink}, &ok);
    return ok;
}

int sinkMute(const QString &sink)
{
    bool ok = false;
    const QString out = pactl({QStringLiteral("get-sink-mute"), sink}, &ok);
    if (!ok)
        return -1;
    // pactl's answer must end in "yes" or "no"; any other text, or a failed call, gives -1.
    return out.endsWith(QLatin1String("yes")) ? 1 : out.endsWith(QLatin1String("no")) ? 0 : -1;
}

bool setSinkMute(const QString &sink, bool mute)
{
    bool ok = false;
    pactl({QStringLiteral("set-sink-mute"), sink, mute ? QStringLiteral("1") : QStringLiteral("0")}, &ok);
    return ok;
}

Player::~Player()
{
    if (m_process.state() != QProcess::NotRunning) {
        // A kill followed by a bounded wait, so a playing paplay never outlives the test that
        // started it.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool Player::start(const QString &wavPath)
{
    m_process.start(QStringLiteral("paplay"), {wavPath});
    return m_process.waitForStarted(3000);
}

} // namespace pulse
