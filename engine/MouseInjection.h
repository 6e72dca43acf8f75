#pragma once

#include "StopCheck.h"

#include <QPoint>

#include <functional>

class ControlMessage;
class InputInjector;
struct ScreenGeometry;

// The receiver's mouse in its two forms: type 5 (big-endian, truncating
// scaling, wheel in steps of 25) and type 6 (little-endian, rounding
// scaling, raw wheel amounts). Wheel amounts add up to clicks of buttons 4
// (forward) and 5 (backward), one per 120, at most MaxWheelClicks a message.
class MouseInjection
{
public:
    // Told true when a button goes down and false when one goes up, before
    // the input is injected.
    using PauseHandler = std::function<void(bool)>;

    // stopping says when the worker is being stopped: a wheel message then
    // stops clicking.
    MouseInjection(InputInjector &input, PauseHandler pause, StopCheck stopping = {});

    void handleBigEndian(const ControlMessage &message, const ScreenGeometry &screen);
    void handleLittleEndian(const ControlMessage &message, const ScreenGeometry &screen);

    static constexpr int WheelClick = 120;
    // A wheel reports one notch per event, two or three when spun fast; a
    // message asking for more (0xFFFF steps would be thousands of clicks)
    // gets this many and the rest of its amount is dropped.
    static constexpr int MaxWheelClicks = 5;

    struct Action
    {
        int code;
        bool move;
        int down;       // button pressed, 0 for none
        int up;         // button released (after the press), 0 for none
        int wheelScale; // wheel amount per unit of bytes 6-7
    };

private:
    void apply(const Action &action, const QPoint *point, int amount);
    void wheel(int amount);

    InputInjector &m_input;
    void click(int button);

    PauseHandler m_pause;
    StopCheck m_stopping;
    int m_wheel = 0;
};
