#include "DisplayDriver.h"

#include "NullDisplayDriver.h"

std::unique_ptr<DisplayDriver> DisplayDriver::create()
{
    return std::make_unique<NullDisplayDriver>();
}
