/*
 * Decodes both mouse message forms by looking up the action byte in a table and scaling the
 * position. It then applies the move, button and wheel steps in a fixed order. Wheel amounts
 * accumulate across messages in m_wheel.
 */
#include "MouseInjection.h"

#include "ControlMessage.h"
#include "InputInjector.h"
#include "InputScaling.h"

namespace {

constexpr int Left = 1;
constexpr int Middle = 2;
constexpr int Right = 3;
constexpr int WheelForward = 4;
constexpr int WheelBackward = 5;

using Action = MouseInjection::Action;

const Action BigEndianActions[] = {
    {0, true, 0, Left, 0},     // move, release left
    {1, false, Left, 0, 0},    // press left where the pointer is
    {2, false, Middle, Middle, 0},
    {3, true, 0, 0, 0},
    {4, false, Right, Right, 0},
    {5, false, Left, Left, 0},
    {8, false, 0, 0, 25},      // wheel forward, 25 per step
    {16, false, 0, 0, -25},
};

const Action LittleEndianActions[] = {
    {0, true, Left, 0, 0},
    {1, true, 0, Left, 0},
    {2, true, 0, 0, 0},
    {3, true, 0, 0, -1},       // wheel backward by the amount
    {4, true, Right, 0, 0},
    {8, true, 0, Right, 0},
    {16, true, 0, 0, 1},
};

// A code absent from the table gives null, and the message is dropped.
template <size_t N>
const Action *find(const Action (&table)[N], int code)
{
    for (const Action &a : table) {
        if (a.code == code)
            return &a;
    }
    return nullptr;
}

} // namespace

MouseInjection::MouseInjection(InputInjector &input, PauseHandler pause, StopCheck stopping)
    : m_input(input)
    , m_pause(std::move(pause))
    , m_stopping(std::move(stopping))
{
}

void MouseInjection::handleBigEndian(const ControlMessage &message, const ScreenGeometry &screen)
{
    const Action *action = find(BigEndianActions, message.action());
    if (!action)
        return;
    const QPoint point = scaleToScreen(message.u16be(2), message.u16be(4), screen, Scaling::Truncated);
    // With an invalid screen no point is passed: buttons and wheel still act, but the pointer does
    // not move.
    apply(*action, screen.isValid() ? &point : nullptr, message.u16be(6));
}

void MouseInjection::handleLittleEndian(const ControlMessage &message, const ScreenGeometry &screen)
{
    const Action *action = find(LittleEndianActions, message.action());
    if (!action)
        return;
    const QPoint point = scaleToScreen(message.u16le(2), message.u16le(4), screen, Scaling::Rounded);
    apply(*action, screen.isValid() ? &point : nullptr, message.u16le(6));
}

void MouseInjection::apply(const Action &action, const QPoint *point, int amount)
{
    if (action.down && m_pause)
        m_pause(true);
    if (action.up && m_pause)
        m_pause(false);
    // The move comes before the press so a click lands at the new position, and the press comes
    // before the release.
    if (action.move && point)
        m_input.movePointer(*point);
    if (action.down)
        m_input.setButton(action.down, true);
    if (action.up)
        m_input.setButton(action.up, false);
    if (action.wheelScale)
        wheel(action.wheelScale * amount);
}

void MouseInjection::wheel(int amount)
{
    // Whole clicks of the amount so far, in its direction; what is left of
    // a click waits for the next message.
    m_wheel += amount;
    // Example: type 5 with 3 steps adds 75, giving no click and 75 left; 3 more make 150, one
    // forward click and 30 left. Division and % truncate toward zero, so a negative remainder
    // keeps its sign. A huge amount gives 5 clicks, and everything beyond them except its
    // remainder is dropped.
    const int clicks = qBound(-MaxWheelClicks, m_wheel / WheelClick, MaxWheelClicks);
    m_wheel %= WheelClick;
    // With 0 clicks the loop below does not run, so the button chosen here does not matter.
    const int button = clicks > 0 ? WheelForward : WheelBackward;
    for (int i = 0; i < qAbs(clicks); ++i) {
        // Checked before each click, so a stop ends the burst at once; the remainder in m_wheel
        // stays.
        if (m_stopping && m_stopping())
            return;
        click(button);
    }
}

// Press then release at the pointer's current position.
void MouseInjection::click(int button)
{
    m_input.setButton(button, true);
    m_input.setButton(button, false);
}
