/*
 * Runs the castwell-receiver-sim program, on the host or in the lab's receiver namespace, and
 * reads back what it records: one JSON object per line in record.jsonl inside a temporary folder.
 * start() waits for a "ready" line on the merged output; stop() ends the process and reports
 * whether it exited normally with code 0. Each query re-reads the whole file and filters by
 * channel, event, method or timestamp. The waitFor helpers poll those queries until a count is
 * reached.
 */
#include "ReceiverSimulator.h"

#include "LabEnvironment.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>

ReceiverSimulator::ReceiverSimulator(const QString &bindAddress)
    : m_bindAddress(bindAddress)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ReceiverSimulator::~ReceiverSimulator()
{
    stop();
}

bool ReceiverSimulator::start(const QStringList &extraArgs, int readyTimeoutMs)
{
    // Refuses a second start while running, and needs the temporary folder that holds the record
    // file.
    if (isRunning() || !m_dir.isValid())
        return false;
    m_output.clear();
    QStringList args{QStringLiteral("--bind"), m_bindAddress, QStringLiteral("--record"), recordPath()};
    const QString program = testenv::binary(QStringLiteral("castwell-receiver-sim"));
    if (m_inReceiverNamespace)
        testenv::lab::startInRx(m_process, program, args + extraArgs);
    else
        m_process.start(program, args + extraArgs);
    if (!m_process.waitForStarted(readyTimeoutMs)) {
        // The reason is kept in the output buffer so output() can show it.
        m_output += "cannot start " + m_process.program().toUtf8() + ": " + m_process.errorString().toUtf8() + '\n';
        return false;
    }

    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < readyTimeoutMs) {
        m_output += m_process.readAll();
        // Matches ready only as a whole line, at the start or after another line, so log text such
        // as "already" does not count.
        if (m_output.startsWith("ready\n") || m_output.contains("\nready\n"))
            return true;
        if (m_process.state() != QProcess::Running) {
            m_output += m_process.readAll();
            return false;
        }
        // Waits for the rest of the timeout, at least 1 ms, because a negative value would make
        // QProcess wait without limit.
        m_process.waitForReadyRead(int(qMax<qint64>(1, readyTimeoutMs - timer.elapsed())));
    }
    return false;
}

bool ReceiverSimulator::stop(int timeoutMs)
{
    // Already ended: reports the earlier exit.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    m_process.terminate();
    // A process that ignores terminate is killed, and that counts as failure whatever its exit
    // code.
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(timeoutMs);
        m_output += m_process.readAll();
        return false;
    }
    m_output += m_process.readAll();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool ReceiverSimulator::isRunning() const
{
    return m_process.state() != QProcess::NotRunning;
}

QString ReceiverSimulator::recordPath() const
{
    return m_dir.filePath(QStringLiteral("record.jsonl"));
}

QString ReceiverSimulator::output()
{
    m_output += m_process.readAll();
    return QString::fromUtf8(m_output);
}

QList<QJsonObject> ReceiverSimulator::records() const
{
    QList<QJsonObject> out;
    QFile file(recordPath());
    if (!file.open(QIODevice::ReadOnly))
        return out;
    // Lines that are not a JSON object, such as the empty piece after the final newline, are
    // skipped.
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            out.append(doc.object());
    }
    return out;
}

QList<QJsonObject> ReceiverSimulator::records(const QString &channel, const QString &event) const
{
    QList<QJsonObject> out;
    // An empty event matches every event of the channel.
    for (const QJsonObject &r : records()) {
        if (r.value(QLatin1String("channel")).toString() == channel
            && (event.isEmpty() || r.value(QLatin1String("event")).toString() == event))
            out.append(r);
    }
    return out;
}

QList<QJsonObject> ReceiverSimulator::picturesAfter(double monotonicMs) const
{
    QList<QJsonObject> out;
    // Keeps video packets carrying at least one frame whose arrival time is later than
    // monotonicMs.
    for (const QJsonObject &p : records(QStringLiteral("video"), QStringLiteral("packet"))) {
        if (p.value(QLatin1String("frames")).toInt() > 0 && p.value(QLatin1String("arrival")).toDouble() > monotonicMs)
            out.append(p);
    }
    return out;
}

QList<QJsonObject> ReceiverSimulator::picturesSentAfter(double monotonicMs) const
{
    // The header's milliseconds are folded to 32 bits.
    constexpr double Fold = 4294967296.0;
    // Example across the wrap: monotonicMs 4294967200 stays 4294967200; a ts of 50 gives since
    // -4294967150, below -2147483648, so adding Fold makes it 146 and the packet counts.
    const double folded = std::fmod(monotonicMs, Fold);
    QList<QJsonObject> out;
    for (const QJsonObject &p : records(QStringLiteral("video"), QStringLiteral("packet"))) {
        double since = p.value(QLatin1String("ts")).toDouble() - folded;
        if (since < -Fold / 2)
            since += Fold;
        if (p.value(QLatin1String("frames")).toInt() > 0 && since > 0)
            out.append(p);
    }
    return out;
}

QList<QJsonObject> ReceiverSimulator::requests(const QString &method) const
{
    QList<QJsonObject> out;
    // An empty method matches every request.
    for (const QJsonObject &r : records(QStringLiteral("session"), QStringLiteral("request"))) {
        if (method.isEmpty() || r.value(QLatin1String("method")).toString() == method)
            out.append(r);
    }
    return out;
}

bool ReceiverSimulator::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (condition())
            return true;
        if (timer.elapsed() >= timeoutMs)
            return false;
        // qWait keeps the event loop running between checks; the condition is tested before the
        // deadline, so a timeout of 0 still checks once.
        QTest::qWait(20);
    }
}

bool ReceiverSimulator::waitForRecords(const QString &channel, const QString &event, int count, int timeoutMs) const
{
    // The lambda captures by reference, which holds because waitUntil calls it only before
    // returning.
    return waitUntil([&] { return records(channel, event).size() >= count; }, timeoutMs);
}

bool ReceiverSimulator::waitForRequests(const QString &method, int count, int timeoutMs) const
{
    return waitUntil([&] { return requests(method).size() >= count; }, timeoutMs);
}

QList<QPair<QString, QString>> ReceiverSimulator::headers(const QJsonObject &request)
{
    QList<QPair<QString, QString>> out;
    // Each header is a two-element [name, value] array; order and repeated names are kept.
    for (const QJsonValue &h : request.value(QLatin1String("headers")).toArray())
        out.append({h[0].toString(), h[1].toString()});
    return out;
}

QByteArray ReceiverSimulator::raw(const QJsonObject &record)
{
    // The record stores the bytes as hex text.
    return QByteArray::fromHex(record.value(QLatin1String("raw")).toString().toLatin1());
}

QString ReceiverSimulator::samplePoints(const QList<QPoint> &points)
{
    QStringList parts;
    for (const QPoint &p : points)
        parts << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    // Example: points (1,2) and (30,4) give "1,2;30,4"; an empty list gives an empty string.
    return parts.join(QLatin1Char(';'));
}
