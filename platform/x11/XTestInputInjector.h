#pragma once

#include "InputInjector.h"
#include "KeyboardMap.h"

#include <QMap>
#include <QSet>

class XcbConnection;

// Input through the XTEST extension. Keysyms are looked up in the server's
// keyboard map; one that no key produces is bound to a spare keycode for as
// long as it is needed, and every spare keycode is unbound again when the
// injector ends.
class XTestInputInjector : public InputInjector
{
public:
    // Uses the caller's connection, which must outlive the injector.
    explicit XTestInputInjector(const XcbConnection &connection);
    ~XTestInputInjector() override;
    XTestInputInjector(const XTestInputInjector &) = delete;
    XTestInputInjector &operator=(const XTestInputInjector &) = delete;

    bool isValid() const override { return m_valid; }
    void movePointer(const QPoint &root) override;
    void setButton(int button, bool down) override;
    bool setKey(quint32 keysym, bool down) override;
    bool typeKeysym(quint32 keysym) override;
    void releaseAll() override;

private:
    void fake(quint8 type, quint8 detail, const QPoint &root = QPoint());
    void sendKey(quint8 keycode, bool down);
    void flush();

    const XcbConnection &m_connection;
    bool m_valid = false;
    KeyboardMap m_keyboard;
    QSet<int> m_buttonsDown;
    // keysym -> the keycode its press went to
    QMap<quint32, quint8> m_keysDown;
};
