#include "GlobalShortcut.h"

namespace {

// Windows modifier bits.
constexpr unsigned kModAlt = 1;
constexpr unsigned kModControl = 2;
constexpr unsigned kModShift = 4;
constexpr unsigned kModWin = 8;

struct KeyCode
{
    Qt::Key key;
    unsigned vk;
};

constexpr KeyCode kKeyCodes[] = {
    { Qt::Key_Space, 32 },
    { Qt::Key_Asterisk, 106 },
    { Qt::Key_Plus, 107 },
    { Qt::Key_Comma, 108 },
    { Qt::Key_Minus, 109 },
    { Qt::Key_Slash, 111 },
    { Qt::Key_Escape, 27 },
    { Qt::Key_Tab, 9 },
    { Qt::Key_Backtab, 9 },
    { Qt::Key_Backspace, 8 },
    { Qt::Key_Return, 13 },
    { Qt::Key_Enter, 13 },
    { Qt::Key_Insert, 45 },
    { Qt::Key_Delete, 46 },
    { Qt::Key_Pause, 19 },
    { Qt::Key_Print, 42 },
    { Qt::Key_Clear, 12 },
    { Qt::Key_Home, 36 },
    { Qt::Key_End, 35 },
    { Qt::Key_Left, 37 },
    { Qt::Key_Up, 38 },
    { Qt::Key_Right, 39 },
    { Qt::Key_Down, 40 },
    { Qt::Key_PageUp, 33 },
    { Qt::Key_PageDown, 34 },
};

int hotKeyId(unsigned modifiers, unsigned vk)
{
    return static_cast<int>(modifiers ^ vk);
}

void splitSequence(const QKeySequence& sequence, Qt::Key* key, Qt::KeyboardModifiers* modifiers)
{
    const int combined = sequence.isEmpty() ? 0 : sequence[0];
    const int modifierMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    *key = static_cast<Qt::Key>(combined & ~(modifierMask | Qt::KeypadModifier));
    *modifiers = Qt::KeyboardModifiers(combined & modifierMask);
}

} // namespace

GlobalShortcut* GlobalShortcut::m_instance = nullptr;

GlobalShortcut* GlobalShortcut::instance()
{
    if (!m_instance)
        m_instance = new GlobalShortcut;
    return m_instance;
}

unsigned GlobalShortcut::nativeKeycode(Qt::Key key)
{
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return static_cast<unsigned>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + static_cast<unsigned>(key - Qt::Key_F1);
    for (const KeyCode& entry : kKeyCodes) {
        if (entry.key == key)
            return entry.vk;
    }
    return 0;
}

unsigned GlobalShortcut::nativeModifiers(Qt::KeyboardModifiers modifiers)
{
    unsigned bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= kModShift;
    if (modifiers & Qt::ControlModifier)
        bits |= kModControl;
    if (modifiers & Qt::AltModifier)
        bits |= kModAlt;
    if (modifiers & Qt::MetaModifier)
        bits |= kModWin;
    return bits;
}

bool GlobalShortcut::registerHotKey(const QKeySequence& sequence)
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    splitSequence(sequence, &key, &modifiers);
    const unsigned vk = nativeKeycode(key);
    const unsigned bits = nativeModifiers(modifiers);

    auto event = std::make_unique<QKeyEvent>(
        static_cast<QEvent::Type>(kHotKeyEventType), key, modifiers, vk, vk, bits, QString(), false, 1);
    const int id = hotKeyId(bits, vk);
    if (!grabKey(id, vk, bits))
        return false;
    m_hotKeys[id] = std::move(event);
    return true;
}

bool GlobalShortcut::unregisterHotKey(const QKeySequence& sequence)
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    splitSequence(sequence, &key, &modifiers);
    return unregisterHotKey(hotKeyId(nativeModifiers(modifiers), nativeKeycode(key)));
}

void GlobalShortcut::activateShortcut(int id)
{
    const auto it = m_hotKeys.find(id);
    if (it != m_hotKeys.end())
        emit keyPress(*it->second);
}
