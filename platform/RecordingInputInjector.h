/*
 * A test double for InputInjector: each call is appended to a list as a Call instead of being
 * injected, and pressed buttons and keys stay in sets until released, so a test can check both the
 * order of calls and what would still be held. Moves and typed keysyms are recorded but never
 * tracked as held.
 */
#pragma once

#include "InputInjector.h"

#include <QVector>
#include <QSet>

// Keeps every call it is given instead of injecting it, and tracks what is
// held down as a real injector does.
class RecordingInputInjector : public InputInjector
{
public:
    // One recorded call; the fields its kind does not use stay zero, false or a null point, so
    // operator== can compare all four fields for every kind.
    struct Call
    {
        enum Kind { Move, Button, Key, Type };
        Kind kind;
        QPoint position; // Move
        quint32 code;    // button or keysym
        bool down;

        bool operator==(const Call &o) const
        {
            return kind == o.kind && position == o.position && code == o.code && down == o.down;
        }
    };

    bool isValid() const override { return true; }
    void movePointer(const QPoint &root) override { m_calls.append({Call::Move, root, 0, false}); }
    void setButton(int button, bool down) override
    {
        m_calls.append({Call::Button, QPoint(), quint32(button), down});
        track(m_buttons, quint32(button), down);
    }
    bool setKey(quint32 keysym, bool down) override
    {
        m_calls.append({Call::Key, QPoint(), keysym, down});
        track(m_keys, keysym, down);
        return true;
    }
    bool typeKeysym(quint32 keysym) override
    {
        m_calls.append({Call::Type, QPoint(), keysym, false});
        return true;
    }
    // Counted in releases() rather than appended to calls(); calls already recorded are kept.
    void releaseAll() override
    {
        m_buttons.clear();
        m_keys.clear();
        ++m_releases;
    }

    const QVector<Call> &calls() const { return m_calls; }
    const QSet<quint32> &heldButtons() const { return m_buttons; }
    const QSet<quint32> &heldKeys() const { return m_keys; }
    int releases() const { return m_releases; }
    // Empties only the call list; the held sets and the release count stay as they are.
    void clear() { m_calls.clear(); }

private:
    static void track(QSet<quint32> &held, quint32 code, bool down)
    {
        if (down)
            held.insert(code);
        else
            held.remove(code);
    }

    QVector<Call> m_calls;
    QSet<quint32> m_buttons;
    QSet<quint32> m_keys;
    int m_releases = 0;
};
