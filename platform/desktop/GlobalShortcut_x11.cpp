// Global hot keys as key grabs on the X11 root window.
#include "GlobalShortcut.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QX11Info>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Modifiers that tell one combination from another. Caps Lock and Num Lock are left out, so a
// press matches whatever their state.
constexpr uint16_t kComboMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Windows virtual-key code → X11 key symbol.
xcb_keysym_t keysymOf(unsigned vk)
{
    // Letters map to the lower-case symbols: 67 ('C') gives XK_a + 2, which is XK_c. Shift travels
    // in the modifier mask instead.
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    // F1 to F24 are consecutive in both numberings: 123 gives XK_F1 + 11, which is XK_F12.
    if (vk >= 112 && vk <= 135)
        return XK_F1 + (vk - 112);
    switch (vk) {
    case 8:
        return XK_BackSpace;
    case 9:
        return XK_Tab;
    case 12:
        return XK_Clear;
    case 13:
        return XK_Return;
    case 19:
        return XK_Pause;
    case 27:
        return XK_Escape;
    case 32:
        return XK_space;
    case 33:
        return XK_Prior;
    case 34:
        return XK_Next;
    case 35:
        return XK_End;
    case 36:
        return XK_Home;
    case 37:
        return XK_Left;
    case 38:
        return XK_Up;
    case 39:
        return XK_Right;
    case 40:
        return XK_Down;
    case 42:
        return XK_Print;
    case 45:
        return XK_Insert;
    case 46:
        return XK_Delete;
    case 106:
        return XK_KP_Multiply;
    case 107:
        return XK_KP_Add;
    case 108:
        return XK_KP_Separator;
    case 109:
        return XK_KP_Subtract;
    case 111:
        return XK_KP_Divide;
    default:
        // grab refuses a key without a symbol before it sends anything to the server.
        return XCB_NO_SYMBOL;
    }
}

// Translates bit by bit: Control+Shift arrives as 2 | 4 = 6 and leaves as XCB_MOD_MASK_CONTROL |
// XCB_MOD_MASK_SHIFT = 5. Bits other than these four are dropped.
uint16_t xcbMask(unsigned windowsBits)
{
    uint16_t mask = 0;
    if (windowsBits & 1)
        mask |= XCB_MOD_MASK_1;
    if (windowsBits & 2)
        mask |= XCB_MOD_MASK_CONTROL;
    if (windowsBits & 4)
        mask |= XCB_MOD_MASK_SHIFT;
    if (windowsBits & 8)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

} // namespace

// Holds the grabs of each hot-key id and watches the native events for them. Without an X11
// connection grab refuses everything, so m_grabs stays empty and the other methods never reach the
// null connection.
class GlobalShortcut::NativeGrabs final : public QAbstractNativeEventFilter
{
    // Nested, not file-local: a member of this class may not use a type
    // without linkage.
    struct Grab
    {
        xcb_keycode_t keycode;
        uint16_t mask;
    };

public:
    explicit NativeGrabs(GlobalShortcut* owner)
        : m_owner(owner)
    {
        if (QX11Info::isPlatformX11()) {
            m_connection = QX11Info::connection();
            m_root = static_cast<xcb_window_t>(QX11Info::appRootWindow());
        }
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installNativeEventFilter(this);
    }

    // The ungrab requests are only buffered by xcb, hence the flush.
    ~NativeGrabs() override
    {
        for (const auto& entry : m_grabs)
            ungrab(entry.second);
        if (m_connection)
            xcb_flush(m_connection);
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool grab(int id, unsigned vk, unsigned modifiers)
    {
        const xcb_keysym_t keysym = keysymOf(vk);
        if (!m_connection || keysym == XCB_NO_SYMBOL)
            return false;

        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
        if (!symbols)
            return false;
        // The list is allocated separately from `symbols`, so it outlives xcb_key_symbols_free and
        // is freed on its own after the loop. The Num Lock lookup still needs `symbols`, so it
        // comes before that call.
        xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
        const uint16_t numLock = numLockMask(symbols);
        xcb_key_symbols_free(symbols);
        if (!keycodes)
            return false;

        const uint16_t base = xcbMask(modifiers);
        // Events go to the root even when a window of this program has the
        // focus. A grab matches the exact modifier state, so Caps Lock and Num Lock
        // variants are grabbed too.
        std::vector<uint16_t> variants { base, uint16_t(base | XCB_MOD_MASK_LOCK) };
        // With Control+Shift (5) and Num Lock on Mod2 (16) the variants are 5, 7, 21 and 23.
        // Without a Num Lock bit, or with one already in the base, the extra two would repeat the
        // first two.
        if (numLock != 0 && (base & numLock) == 0) {
            variants.push_back(uint16_t(base | numLock));
            variants.push_back(uint16_t(base | XCB_MOD_MASK_LOCK | numLock));
        }
        std::vector<Grab> done;
        bool ok = true;
        // One symbol can sit on several keys, and each key code is grabbed with each variant. The
        // list ends with XCB_NO_SYMBOL; an empty list leaves `done` empty and counts as a failure
        // below.
        for (xcb_keycode_t* kc = keycodes; ok && *kc != XCB_NO_SYMBOL; ++kc) {
            for (uint16_t mask : variants) {
                const auto cookie = xcb_grab_key_checked(
                    m_connection, 0, m_root, mask, *kc, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
                // Waits for the server's answer, so a refusal is known here and not as a later
                // asynchronous error. The error object belongs to the caller.
                if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
                    std::free(error);
                    ok = false;
                    break;
                }
                done.push_back({ *kc, mask });
            }
        }
        std::free(keycodes);

        if (!ok || done.empty()) {
            // Another client holds the combination: leave nothing half-grabbed.
            ungrab(done);
            xcb_flush(m_connection);
            return false;
        }
        // Reached only when every variant was granted, so the map never holds part of a
        // combination.
        std::vector<Grab>& grabs = m_grabs[id];
        grabs.insert(grabs.end(), done.begin(), done.end());
        xcb_flush(m_connection);
        return true;
    }

    bool release(int id)
    {
        const auto it = m_grabs.find(id);
        if (it == m_grabs.end())
            return false;
        ungrab(it->second);
        m_grabs.erase(it);
        xcb_flush(m_connection);
        return true;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long*) override
    {
        if (!m_connection || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit only marks events sent by another client; the type is in the lower seven.
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
        // Ordinary typing in a window of this program carries that window's id and goes on to Qt.
        if (press->event != m_root)
            return false;
        // Control+Shift with Num Lock on arrives as 21 and is reduced to 5. The stored masks 5, 7,
        // 21 and 23 are reduced alike, so all of them match.
        const uint16_t state = press->state & kComboMask;
        for (const auto& entry : m_grabs) {
            for (const Grab& grab : entry.second) {
                if (grab.keycode == press->detail && (grab.mask & kComboMask) == state) {
                    // Returning at the first match reports a press once although several variants
                    // fit, and leaves the map's iterators unused should the call change the grabs.
                    // True keeps the event from Qt.
                    m_owner->activateShortcut(entry.first);
                    return true;
                }
            }
        }
        return false;
    }

private:
    // Only queues the requests; each caller flushes the connection afterwards.
    void ungrab(const std::vector<Grab>& grabs)
    {
        for (const Grab& grab : grabs)
            xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.mask);
    }

    // The modifier bit that Num Lock sets on this server (usually Mod2).
    uint16_t numLockMask(xcb_key_symbols_t* symbols)
    {
        xcb_keycode_t* numLockCodes = xcb_key_symbols_get_keycode(symbols, XK_Num_Lock);
        if (!numLockCodes)
            return 0;
        uint16_t mask = 0;
        const auto cookie = xcb_get_modifier_mapping(m_connection);
        // Without a reply the mask stays 0, and grab then does without the Num Lock variants.
        if (xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(m_connection, cookie, nullptr)) {
            const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
            const int perModifier = reply->keycodes_per_modifier;
            for (int mod = 0; mod < 8 && !mask; ++mod) {
                for (int k = 0; k < perModifier && !mask; ++k) {
                    // The table has eight rows, one per modifier, in the order of the mask bits.
                    // With 4 codes per row, Num Lock at index 16 is in row 4 and gives 1 << 4 =
                    // 16, Mod2. Code 0 is an unused slot.
                    const xcb_keycode_t code = map[mod * perModifier + k];
                    for (xcb_keycode_t* nl = numLockCodes; code && *nl != XCB_NO_SYMBOL; ++nl) {
                        if (*nl == code) {
                            mask = static_cast<uint16_t>(1u << mod);
                            break;
                        }
                    }
                }
            }
            std::free(reply);
        }
        std::free(numLockCodes);
        return mask;
    }

    GlobalShortcut* m_owner;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::map<int, std::vector<Grab>> m_grabs;
};

GlobalShortcut::GlobalShortcut(QObject* parent)
    : QObject(parent)
    , m_grabs(std::make_unique<NativeGrabs>(this))
{
}

GlobalShortcut::~GlobalShortcut()
{
    // The event filter goes first, so no key press can reach activateShortcut while the rest is
    // torn down.
    m_grabs.reset();
    m_hotKeys.clear();
    if (m_instance == this)
        m_instance = nullptr;
}

bool GlobalShortcut::grabKey(int id, unsigned vk, unsigned modifiers)
{
    return m_grabs->grab(id, vk, modifiers);
}

bool GlobalShortcut::unregisterHotKey(int id)
{
    // The combination is forgotten even when no grab exists for `id`; the result tells only
    // whether there was one.
    m_hotKeys.erase(id);
    return m_grabs->release(id);
}
