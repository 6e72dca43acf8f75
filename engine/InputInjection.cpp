/*
 * Routes each control message by its type to the mouse, key or touch handler, all of which share
 * the two injectors held here. releaseAll goes to the injectors directly.
 */
#include "InputInjection.h"

#include "ControlMessage.h"
#include "InputInjector.h"
#include "InputScaling.h"
#include "TouchInjector.h"

InputInjection::InputInjection(InputInjector &input, TouchInjector &touch, MouseInjection::PauseHandler pause,
                               StopCheck stopping)
    : m_input(input)
    , m_touchInjector(touch)
    , m_mouse(input, std::move(pause), std::move(stopping))
    , m_keys(input)
    , m_touch(touch)
{
}

void InputInjection::handle(const ControlMessage &message, const ScreenGeometry &screen)
{
    switch (message.type()) {
    case ControlMessage::Touch:
        // Touches are dropped while the screen geometry is not valid. The position comes from
        // bytes 2 and 4, big-endian, rounded onto the screen.
        if (screen.isValid())
            m_touch.handle(message.action(),
                           scaleToScreen(message.u16be(2), message.u16be(4), screen, Scaling::Rounded));
        break;
    case ControlMessage::Text:
        m_keys.handleText(message);
        break;
    case ControlMessage::Key:
        m_keys.handleKey(message);
        break;
    case ControlMessage::MouseBigEndian:
        m_mouse.handleBigEndian(message, screen);
        break;
    case ControlMessage::MouseLittleEndian:
        m_mouse.handleLittleEndian(message, screen);
        break;
    default:
        break;
    }
}

void InputInjection::releaseAll()
{
    // Touch contacts are let go first, then keys and buttons.
    m_touchInjector.releaseAll();
    m_input.releaseAll();
}
