/*
 * Turns the receiver's key and text messages into keysyms for the injector. Keys pass through
 * directly as Latin-1 or through the keysym table; text characters are rebuilt from UTF-16 units
 * and typed.
 */
#include "KeyInjection.h"

#include "ControlMessage.h"
#include "InputInjector.h"
#include "KeysymTable.h"

#include <QChar>

namespace {

bool isLatin1Keysym(quint32 k)
{
    return (k >= 0x20 && k <= 0x7E) || (k >= 0xA0 && k <= 0xFF);
}

// Typed control characters act as their keys.
quint32 controlKeysym(uint codePoint)
{
    switch (codePoint) {
    case 0x08:
        return 0xFF08; // BackSpace
    case 0x09:
        return 0xFF09; // Tab
    case 0x0A:
    case 0x0D:
        return 0xFF0D; // Return
    case 0x1B:
        return 0xFF1B; // Escape
    case 0x7F:
        return 0xFFFF; // Delete
    default:
        return 0;
    }
}

} // namespace

KeyInjection::KeyInjection(InputInjector &input)
    : m_input(input)
{
}

quint32 KeyInjection::keysymForCharacter(uint codePoint)
{
    // Control characters are checked first, so 0x7F becomes Delete before the range test below
    // would drop it.
    if (const quint32 control = controlKeysym(codePoint))
        return control;
    if (isLatin1Keysym(codePoint))
        return codePoint;
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0))
        return 0;
    // Example: the euro sign U+20AC gives 0x10020AC, while U+0085 gives 0 and is not typed.
    return 0x1000000 + codePoint;
}

void KeyInjection::handleKey(const ControlMessage &message)
{
    // The keysym is bytes 4-7, big-endian. A nonzero action presses the key, zero releases it.
    const quint32 keysym = message.u32be(4);
    quint32 local = 0;
    if (isLatin1Keysym(keysym))
        local = keysym;
    else if (!KeysymTable::lookup(keysym, &local))
        return;
    // A key this keyboard cannot produce is skipped.
    m_input.setKey(local, message.action() != 0);
}

void KeyInjection::handleText(const ControlMessage &message)
{
    const quint16 unit = message.u16be(6);
    uint codePoint = unit;
    // Example: U+1F600 arrives as 0xD83D, which is kept here, then as 0xDE00, which joins it into
    // 0x1F600.
    if (QChar::isHighSurrogate(unit)) {
        m_highSurrogate = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        if (m_highSurrogate == 0)
            return;
        codePoint = QChar::surrogateToUcs4(m_highSurrogate, unit);
    }
    // A first half not followed by its second half is dropped.
    m_highSurrogate = 0;
    if (const quint32 keysym = keysymForCharacter(codePoint))
        m_input.typeKeysym(keysym);
}
