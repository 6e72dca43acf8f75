#pragma once

#include "IScreenGrabber.h"
#include "WindowHandle.h"

#include <memory>

class CaptureBackend;

// The engine's grabber over the backend the cast opened, for the frames of
// one size.
std::unique_ptr<IScreenGrabber> makeScreenGrabber(CaptureBackend &backend, WindowHandle window);

// A grabber that could not even measure its picture: where it was the
// shared-memory one, every later desktop grabber of the process takes the
// protocol instead.
void grabberHasNoSize(IScreenGrabber &grabber);
