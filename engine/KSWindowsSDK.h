#pragma once

#include "EngineExport.h"
#include "WindowHandle.h"

#include <atomic>

struct KSWindowParam;

// Called on engine threads with the record, the event code and its data.
typedef void (*StreamCallback)(KSWindowParam *param, int event, int *data);

enum StreamEvent {
    STREAM_CONNECTED = 0,
    STREAM_STOPPED = 1,
    STREAM_STOPPED_BY_RECEIVER = 2,
    STREAM_RECONNECTING = 3,
    STREAM_RECONNECT_EXHAUSTED = 4,
    RECEIVER_REQUESTS_START = 5,
    RECEIVER_REQUESTS_STOP = 6,
    // The screen cannot be captured; the cast ends without a reconnect. The
    // data points to a CaptureFailure.
    STREAM_CAPTURE_FAILED = 7,
    // No sound server answers: the cast goes on without sound. No data.
    STREAM_NO_SOUND_SERVER = 8
};

enum CaptureFailure {
    CAPTURE_NO_DISPLAY = 1,       // the X display cannot be opened (absent, or refused us)
    CAPTURE_BLACK_ONLY = 2,       // an Xwayland display: its root shows other programs as black
    CAPTURE_NO_PORTAL = 3,        // a Wayland session without a screen cast portal
    CAPTURE_REFUSED = 4,          // the user declined the portal's request
    CAPTURE_PORTAL_FAILED = 5,    // the portal or its stream failed
    CAPTURE_SHARE_ENDED = 6,      // the desktop ended the share while it was cast (the user's "Stop
                                  // sharing", the stream's node removed, the portal gone)
    CAPTURE_NO_VIRTUAL_MONITOR = 7 // the extended screen was chosen, but the desktop shows none (it
                                   // could not add the virtual monitor, or it has gone)
};

enum OutAspectRatioMode { ASPECT_KEEP_RATIO = 0, ASPECT_FULL_SCREEN = 1 };

// Filled and owned by the caller, alive as long as the engine object.
struct KSWindowParam {
    WindowHandle hwnd = 0;            // window to capture; the root window for the desktop
    int reconnectLimit = 0;           // attempts reported as event 3 before event 4
    std::atomic<int> status{0};       // 1 while the session thread runs; written by it
    char *ip = nullptr;               // receiver's IPv4 address, NUL-terminated
    StreamCallback callback = nullptr;
    void *userData = nullptr;
};

class desktop_rtsp;
class desktop_heartbeat;

// The casting engine: the heartbeat for the connection and the streaming of
// one cast, each started and stopped by the caller on one thread.
class KSENGINE_EXPORT KSWindowsSDK
{
public:
    explicit KSWindowsSDK(KSWindowParam *param);
    ~KSWindowsSDK();
    KSWindowsSDK &operator=(const KSWindowsSDK &other);

    void KSStartStreaming();
    void KSStopStreaming();
    void KSStartHeartBeat();
    void KSStopHeartBeat();
    bool KSGetStreamingStatus();

    OutAspectRatioMode KSGetAspectRatioMode();
    void KSSetAspectRatioMode(OutAspectRatioMode mode);
    bool KSGetAudioOutputEnable();
    void KSSetAudioOutputEnable(bool enable);

private:
    bool paramValid(const char *member) const;

    KSWindowParam *param;
    desktop_rtsp *rtsp;
    desktop_heartbeat *heartbeat;
};
