#pragma once

#include <functional>

// Asked between the short steps of every wait that a stop must be able to
// cut: true once whoever waits has been asked to stop.
using StopCheck = std::function<bool()>;
