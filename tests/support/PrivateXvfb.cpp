#include "PrivateXvfb.h"

#include <QElapsedTimer>
#include <QStringList>

namespace {

constexpr int StartMs = 5000;
// The server prints its display number once it listens.
constexpr int ListenMs = 10000;
constexpr int StopMs = 3000;

} // namespace

bool PrivateXvfb::fail(const QString &why)
{
    m_failure = why;
    const QByteArray err = m_server.readAllStandardError().trimmed();
    if (!err.isEmpty())
        m_failure += QStringLiteral(": ") + QString::fromLocal8Bit(err.right(1000));
    return false;
}

bool PrivateXvfb::start(const QString &screen, const QString &cookieFile)
{
    QStringList access;
    if (!cookieFile.isEmpty()) {
        QProcess xauth;
        xauth.start(QStringLiteral("xauth"), {QStringLiteral("-f"), cookieFile, QStringLiteral("add"), QStringLiteral(":0"),
                                              QStringLiteral("MIT-MAGIC-COOKIE-1"),
                                              QStringLiteral("0123456789abcdef0123456789abcdef")});
        if (!xauth.waitForFinished(StartMs) || xauth.exitCode() != 0)
            return fail(QStringLiteral("xauth could not write ") + cookieFile + QStringLiteral(": ")
                        + QString::fromLocal8Bit(xauth.readAllStandardError().trimmed()));
        access = QStringList{QStringLiteral("-auth"), cookieFile};
    }
    // Without -noreset this server, which has no clients, resets as a
    // refused one leaves, and a connection that comes during the reset is
    // never answered: of two connections at once, one in a few hundred
    // hung (the cast's hung on a busy machine). A desktop's server has
    // clients and does not reset.
    m_server.start(QStringLiteral("Xvfb"), QStringList{QStringLiteral("-displayfd"), QStringLiteral("1")} + access
                                               + QStringList{QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                                             QStringLiteral("tcp"), QStringLiteral("-screen"),
                                                             QStringLiteral("0"), screen});
    if (!m_server.waitForStarted(StartMs))
        return fail(QStringLiteral("Xvfb did not start: ") + m_server.errorString());
    // In steps, so that a server that ends at once is not waited for.
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    while (!out.contains('\n') && clock.elapsed() < ListenMs && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(100);
        out += m_server.readAllStandardOutput();
    }
    if (out.contains('\n')) {
        m_display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
        return true;
    }
    if (m_server.state() != QProcess::Running)
        return fail(QStringLiteral("Xvfb ended before it listened"));
    return fail(QStringLiteral("Xvfb gave no display within %1 ms").arg(ListenMs));
}

PrivateXvfb::~PrivateXvfb()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(StopMs)) {
        m_server.kill();
        m_server.waitForFinished(StopMs);
    }
}
