#pragma once

#include "KSWindowsSDK.h"

#include <QByteArray>
#include <QObject>

#include <atomic>

// Drives the engine without the main window: prints "starting", starts
// streaming (and the heartbeat if asked) to one receiver and prints every
// engine event as a line "event <code> <data or ->". A screen that cannot be captured ends the run
// (the application's event loop) as a failure.
class CastTool : public QObject
{
    Q_OBJECT
public:
    struct Options {
        QByteArray receiver;
        int seconds = 0;
        WindowHandle window = 0;
        bool heartbeat = false;
        int reconnectLimit = 4;
    };

    explicit CastTool(const Options &options);
    ~CastTool() override;

    bool start();
    // Stops whatever runs and prints "stopped".
    void stop();
    // The engine reported that it cannot capture the screen.
    bool captureFailed() const { return m_captureFailed.load(); }

private:
    static void onEvent(KSWindowParam *param, int event, int *data);

    Options m_options;
    char m_ip[64] = {};
    KSWindowParam m_param;
    KSWindowsSDK m_engine;
    bool m_running = false;
    std::atomic<bool> m_captureFailed{false};
};
