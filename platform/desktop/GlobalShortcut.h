#pragma once

#include <QKeyEvent>
#include <QKeySequence>
#include <QObject>

#include <map>
#include <memory>

// System-wide hot keys: a registered combination reaches the program while
// any application has the focus. Combinations are kept as Windows virtual-key
// codes and modifier bits, which callers store and compare.
class GlobalShortcut final : public QObject
{
    Q_OBJECT

public:
    static GlobalShortcut* instance();
    ~GlobalShortcut() override;

    // Registers the first combination of `sequence`; false when the desktop
    // refuses it (another program holds it, or no X11 display).
    bool registerHotKey(const QKeySequence& sequence);
    bool unregisterHotKey(const QKeySequence& sequence);

    // Windows virtual-key code of a Qt key; 0 for keys without one.
    static unsigned nativeKeycode(Qt::Key key);
    // Windows MOD_* bits of Qt modifiers.
    static unsigned nativeModifiers(Qt::KeyboardModifiers modifiers);

    // Event type of the key events that keyPress carries.
    static constexpr int kHotKeyEventType = 121;

signals:
    void keyPress(QKeyEvent event);

private:
    explicit GlobalShortcut(QObject* parent = nullptr);

    // Grabs the combination under `id`; the desktop side of registerHotKey.
    bool grabKey(int id, unsigned vk, unsigned modifiers);
    // Releases every grab of `id` and forgets its combination.
    bool unregisterHotKey(int id);
    void activateShortcut(int id);

    // Key grabs and the native event filter of the desktop.
    class NativeGrabs;

    std::unique_ptr<NativeGrabs> m_grabs;
    // Hot-key id (modifier bits XOR virtual-key code) → the combination.
    std::map<int, std::unique_ptr<QKeyEvent>> m_hotKeys;

    static GlobalShortcut* m_instance;
};
