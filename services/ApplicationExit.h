#pragma once

#include <functional>

// How the update flow ends the application: QCoreApplication::exit unless a
// handler has been set. A test records the request here instead, because a
// real exit would also end every later local event loop of the test.
class ApplicationExit
{
public:
    using Handler = std::function<void(int code)>;

    ApplicationExit() = delete;

    static void request(int code);
    // An empty handler restores QCoreApplication::exit.
    static void setHandler(Handler handler);
};
