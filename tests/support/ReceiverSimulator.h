#pragma once

#include "TestEnvironment.h"

#include <QJsonObject>
#include <QPoint>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// Runs castwell-receiver-sim, the stand-in receiver, as a child process for
// one test: start() waits for its "ready" line, stop() ends it with SIGTERM
// (then kill), and the record it writes can be read at any time.
class ReceiverSimulator
{
public:
    // By default on the test process's own loopback address.
    explicit ReceiverSimulator(const QString &bindAddress = testenv::uniqueLoopbackAddress());
    ~ReceiverSimulator();
    ReceiverSimulator(const ReceiverSimulator &) = delete;
    ReceiverSimulator &operator=(const ReceiverSimulator &) = delete;

    // extraArgs follow "--bind ADDR --record FILE", e.g. {"--fault", "late"}.
    // The wait for "ready" is set-up, not a bound on anything under test: it
    // allows for a machine loaded at several times its cores.
    bool start(const QStringList &extraArgs = {}, int readyTimeoutMs = 30000);
    // Before start(): run it in the network lab's receiver namespace.
    void setInReceiverNamespace(bool on) { m_inReceiverNamespace = on; }
    // True when the simulator ended by itself with exit code 0.
    bool stop(int timeoutMs = 3000);
    bool isRunning() const;

    QString bindAddress() const { return m_bindAddress; }
    QString recordPath() const;
    // Everything it printed so far (stdout and stderr), for failure messages.
    QString output();

    // The record, one object per line; a line still being written is skipped.
    QList<QJsonObject> records() const;
    // Filtered by channel ("session", "video", ...) and, if given, event.
    QList<QJsonObject> records(const QString &channel, const QString &event = QString()) const;
    // Session "request" records, all or of one method.
    QList<QJsonObject> requests(const QString &method = QString()) const;
    // The "video" packets it decoded a picture from that arrived after
    // monotonicMs (the clock of EventRecorder::monotonicNowMs).
    QList<QJsonObject> picturesAfter(double monotonicMs) const;
    // Those the client sent after monotonicMs, by the send time its packet
    // header carries: what a busy machine delays on its way to the
    // simulator does not count.
    QList<QJsonObject> picturesSentAfter(double monotonicMs) const;

    // Waits, running the event loop, until condition holds.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs);
    // Waits until at least count records match.
    bool waitForRecords(const QString &channel, const QString &event, int count = 1, int timeoutMs = 5000) const;
    bool waitForRequests(const QString &method, int count = 1, int timeoutMs = 5000) const;

    // Helpers for one request record.
    static QList<QPair<QString, QString>> headers(const QJsonObject &request);
    static QByteArray raw(const QJsonObject &record);
    // The value of --sample-points: where in each decoded picture the
    // simulator reports the colour.
    static QString samplePoints(const QList<QPoint> &points);

private:
    QString m_bindAddress;
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    bool m_inReceiverNamespace = false;
};
