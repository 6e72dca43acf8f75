#pragma once

#include <QPoint>

#include <functional>

class ControlMessage;
class InputInjector;
struct ScreenGeometry;

// The receiver's mouse in its two forms: type 5 (big-endian, truncating
// scaling, wheel in steps of 25) and type 6 (little-endian, rounding
// scaling, raw wheel amounts). Wheel amounts add up to clicks of buttons 4
// (forward) and 5 (backward), one per 120.
class MouseInjection
{
public:
    // Told true when a button goes down and false when one goes up, before
    // the input is injected.
    using PauseHandler = std::function<void(bool)>;

    MouseInjection(InputInjector &input, PauseHandler pause);

    void handleBigEndian(const ControlMessage &message, const ScreenGeometry &screen);
    void handleLittleEndian(const ControlMessage &message, const ScreenGeometry &screen);

    static constexpr int WheelClick = 120;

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
    PauseHandler m_pause;
    int m_wheel = 0;
};
