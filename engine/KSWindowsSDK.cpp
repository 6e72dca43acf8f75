/*
 * Implements the engine's public calls. Each start or stop checks the caller's record, then
 * creates, or stops and deletes, the one streaming session or heartbeat worker held; the checks
 * keep at most one of each. The remaining calls read or write settings directly.
 */
#include "KSWindowsSDK.h"

#include "EngineSettings.h"
#include "QsLog.h"
#include "Settings.h"
#include "desktop_heartbeat.h"
#include "desktop_rtsp.h"

KSWindowsSDK::KSWindowsSDK(KSWindowParam *param)
    : param(param)
    , rtsp(nullptr)
    , heartbeat(nullptr)
{
    if (!param)
        QLOG_ERROR() << "KSWindow Param is NULL!!!";
}

KSWindowsSDK::~KSWindowsSDK() = default;

KSWindowsSDK &KSWindowsSDK::operator=(const KSWindowsSDK &other)
{
    param = other.param;
    rtsp = other.rtsp;
    heartbeat = other.heartbeat;
    return *this;
}

// A record without a receiver address is refused, and the name of the calling member is logged.
bool KSWindowsSDK::paramValid(const char *member) const
{
    if (param && param->ip)
        return true;
    QLOG_ERROR() << member << " param error.";
    return false;
}

void KSWindowsSDK::KSStartStreaming()
{
    if (!paramValid("KSWindowsSDK::KSStartStreaming"))
        return;
    if (rtsp) {
        QLOG_DEBUG() << "Streaming is already running!";
        return;
    }
    auto *session = new desktop_rtsp(param);
    session->startRTSP();
    rtsp = session;
}

void KSWindowsSDK::KSStopStreaming()
{
    if (!paramValid("KSWindowsSDK::KSStopStreaming"))
        return;
    if (rtsp) {
        rtsp->stopRTSP();
        delete rtsp;
    }
    // Cleared even when nothing was running, so a later start creates a fresh session.
    rtsp = nullptr;
}

void KSWindowsSDK::KSStartHeartBeat()
{
    if (!paramValid("KSWindowsSDK::KSStartHeartBeat"))
        return;
    if (heartbeat) {
        QLOG_DEBUG() << "Heartbeat is already running!";
        return;
    }
    auto *worker = new desktop_heartbeat(param);
    worker->start();
    heartbeat = worker;
}

void KSWindowsSDK::KSStopHeartBeat()
{
    if (!paramValid("KSWindowsSDK::KSStopHeartBeat"))
        return;
    if (heartbeat) {
        heartbeat->stop();
        delete heartbeat;
    }
    heartbeat = nullptr;
}

bool KSWindowsSDK::KSGetStreamingStatus()
{
    // True only while the session thread has set status to 1; a null record reads as not
    // streaming.
    return param && param->status.load(std::memory_order_relaxed) == 1;
}

OutAspectRatioMode KSWindowsSDK::KSGetAspectRatioMode()
{
    return OutAspectRatioMode(getAspectRatio());
}

void KSWindowsSDK::KSSetAspectRatioMode(OutAspectRatioMode mode)
{
    // The mode is stored as its integer value: 0 to keep the ratio, 1 for full screen.
    setAspectRatio(int(mode));
}

bool KSWindowsSDK::KSGetAudioOutputEnable()
{
    // Any stored value other than 1 counts as disabled.
    return readAudioOutputSetting() == 1;
}

void KSWindowsSDK::KSSetAudioOutputEnable(bool enable)
{
    writeAudioOutputSetting(enable ? 1 : 0);
}
