// Top-level window look-up through the window manager's client list.
#include "AppHelper.h"

#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t atom(xcb_connection_t* c, const char* name, bool onlyIfExists)
{
    const auto cookie = xcb_intern_atom(c, onlyIfExists, static_cast<uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Windows from bottom to top: the window manager's stacking list, or, where
// no window manager keeps one, the root's mapped children.
std::vector<xcb_window_t> stackedWindows(xcb_connection_t* c, xcb_window_t root)
{
    std::vector<xcb_window_t> windows;
    const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING", true);
    if (stacking != XCB_ATOM_NONE) {
        const auto cookie = xcb_get_property(c, false, root, stacking, XCB_ATOM_WINDOW, 0, 1u << 16);
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_WINDOW) {
            const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            windows.assign(data, data + count);
            return windows;
        }
    }

    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_window_attributes(c, children[i]));
    for (int i = 0; i < count; ++i) {
        Reply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(c, cookies[static_cast<size_t>(i)], nullptr));
        if (attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && !attrs->override_redirect)
            windows.push_back(children[i]);
    }
    return windows;
}

} // namespace

quintptr AppHelper::getHwndByProcessId(unsigned long processId)
{
    if (!QX11Info::isPlatformX11())
        return 0;
    xcb_connection_t* c = QX11Info::connection();
    if (!c)
        return 0;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID", true);
    if (pidAtom == XCB_ATOM_NONE)
        return 0;

    const std::vector<xcb_window_t> windows = stackedWindows(c, static_cast<xcb_window_t>(QX11Info::appRootWindow()));
    // Topmost first, as the Windows enumeration went.
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        cookies.push_back(xcb_get_property(c, false, *it, pidAtom, XCB_ATOM_CARDINAL, 0, 1));

    quintptr found = 0;
    for (size_t i = 0; i < cookies.size(); ++i) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookies[i], nullptr));
        if (found || !reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            continue;
        const uint32_t pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        if (pid == processId)
            found = windows[windows.size() - 1 - i];
    }
    return found;
}
