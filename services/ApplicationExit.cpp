/*
 * Ends the application through a replaceable handler kept in one function-local static, and uses
 * QCoreApplication::exit while no handler is set.
 */
#include "ApplicationExit.h"

#include <QCoreApplication>

namespace {
// GUI thread only, like every caller.
ApplicationExit::Handler &handler()
{
    static ApplicationExit::Handler installed;
    return installed;
}
} // namespace

void ApplicationExit::request(int code)
{
    if (handler())
        handler()(code);
    else
        QCoreApplication::exit(code);
}

void ApplicationExit::setHandler(Handler replacement)
{
    handler() = std::move(replacement);
}
