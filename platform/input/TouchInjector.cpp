#include "TouchInjector.h"

#include "PointerTouchInjector.h"
#include "QsLog.h"
#include "UinputTouchInjector.h"

std::unique_ptr<TouchInjector> TouchInjector::create(InputInjector &pointer, const QSize &rootSize)
{
    auto uinput = std::make_unique<UinputTouchInjector>(rootSize);
    if (uinput->isValid())
        return uinput;
    QLOG_DEBUG() << "Touch input goes to the pointer: no writable uinput device";
    return std::make_unique<PointerTouchInjector>(pointer);
}
