#include "NetAdapters.h"

#include "LinuxNetAdapters.h"

std::unique_ptr<NetAdapters> NetAdapters::create()
{
    return std::make_unique<LinuxNetAdapters>();
}
