/*
 * Turns SIGINT and SIGTERM into an event-loop quit through a self-pipe. The handler only stores
 * the signal number and writes one byte, and a socket notifier on the read end calls quit from the
 * event loop. The pipe and the signal number are process-wide.
 */
#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
std::atomic<int> g_signal{0};

void handler(int sig)
{
    g_signal.store(sig);
    const char byte = char(sig);
    [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
}
} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent)
    : QObject(parent)
{
    // The pipe is made once per process; if that fails no handler is installed.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignal::onSignal);
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Puts back the default action, so a later signal ends the process directly.
QuitOnSignal::~QuitOnSignal()
{
    struct sigaction sa = {};
    sa.sa_handler = SIG_DFL;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int QuitOnSignal::receivedSignal()
{
    return g_signal.load();
}

void QuitOnSignal::onSignal()
{
    char buffer[16];
    // Drains every queued byte so that the notifier stops firing; the non-blocking read ends the
    // loop once the pipe is empty.
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::quit();
}
