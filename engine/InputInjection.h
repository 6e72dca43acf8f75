#pragma once

#include "KeyInjection.h"
#include "MouseInjection.h"
#include "TouchStateMachine.h"

class ControlMessage;
class InputInjector;
class TouchInjector;
struct ScreenGeometry;

// Injects the receiver's control messages into this PC, one at a time, by
// their type; unknown types are dropped.
class InputInjection
{
public:
    // stopping: checked while one message injects many events.
    InputInjection(InputInjector &input, TouchInjector &touch, MouseInjection::PauseHandler pause,
                   StopCheck stopping = {});

    void handle(const ControlMessage &message, const ScreenGeometry &screen);
    // Lets go of every key, button and touch contact still held.
    void releaseAll();

private:
    InputInjector &m_input;
    TouchInjector &m_touchInjector;
    MouseInjection m_mouse;
    KeyInjection m_keys;
    TouchStateMachine m_touch;
};
