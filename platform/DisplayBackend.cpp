#include "DisplayBackend.h"

#include "QsLog.h"

std::unique_ptr<RandrScreen> openDisplayBackend()
{
    const QByteArray forced = qgetenv("CASTWELL_DISPLAY_DRIVER");
    if (forced == "null")
        return nullptr;
    if (!forced.isEmpty() && forced != "randr")
        QLOG_WARN() << "CASTWELL_DISPLAY_DRIVER unknown, ignored:" << QString::fromLocal8Bit(forced);
    return RandrScreen::open();
}
