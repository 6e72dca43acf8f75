#include "CastTool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <cstdio>
#include <cstring>

namespace {
QMutex g_printLock;

void printLine(const char *line)
{
    QMutexLocker lock(&g_printLock);
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
} // namespace

CastTool::CastTool(const Options &options)
    : m_options(options)
    , m_engine(&m_param)
{
    std::strncpy(m_ip, options.receiver.constData(), sizeof m_ip - 1);
    m_param.hwnd = options.window ? options.window : desktopWindow();
    m_param.reconnectLimit = options.reconnectLimit;
    m_param.ip = m_ip;
    m_param.callback = &CastTool::onEvent;
    m_param.userData = this;
}

CastTool::~CastTool()
{
    stop();
}

bool CastTool::start()
{
    // Tests time the engine from here, not from the program's start-up.
    printLine("starting");
    if (m_options.heartbeat)
        m_engine.KSStartHeartBeat();
    m_engine.KSStartStreaming();
    m_running = true;
    // The session thread raises the status right after it begins.
    QElapsedTimer waited;
    waited.start();
    // A screen that cannot be seen may end the session before the status is
    // looked at; the failure is then reported, not a start that never was.
    while (!m_engine.KSGetStreamingStatus() && !m_captureFailed.load() && waited.elapsed() < 2000)
        QThread::msleep(10);
    return m_engine.KSGetStreamingStatus() || m_captureFailed.load();
}

void CastTool::stop()
{
    if (!m_running)
        return;
    m_engine.KSStopStreaming();
    if (m_options.heartbeat)
        m_engine.KSStopHeartBeat();
    m_running = false;
    printLine("stopped");
}

void CastTool::onEvent(KSWindowParam *param, int event, int *data)
{
    if (event == STREAM_CAPTURE_FAILED) {
        static_cast<CastTool *>(param->userData)->m_captureFailed.store(true);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
    if (event == STREAM_NO_SOUND_SERVER) {
        // A note for the person watching; standard output carries the cast's
        // own events, which scripts read line by line.
        std::fputs("castwell-cast: no sound server, the cast goes on without sound\n", stderr);
        return;
    }
    char line[64];
    if (data)
        std::snprintf(line, sizeof line, "event %d %d", event, *data);
    else
        std::snprintf(line, sizeof line, "event %d -", event);
    printLine(line);
}
