// The desktop's top-level windows from the X server.
#include "TopLevelWindows.h"

#include <QGuiApplication>
#include <QScreen>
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

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, true, static_cast<uint16_t>(std::strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// Bottom to top: the window manager's stacking list, or the root's children
// where no window manager keeps one.
std::vector<xcb_window_t> stackedWindows(xcb_connection_t* c, xcb_window_t root)
{
    std::vector<xcb_window_t> windows;
    const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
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
    windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
    return windows;
}

// The frame a window manager draws around a client window.
QMargins frameExtents(xcb_connection_t* c, xcb_window_t window, xcb_atom_t extents)
{
    if (extents == XCB_ATOM_NONE)
        return QMargins();
    const auto cookie = xcb_get_property(c, false, window, extents, XCB_ATOM_CARDINAL, 0, 4);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return QMargins();
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

} // namespace

QVector<TopLevelWindowEntry> enumerateTopLevelWindows()
{
    QVector<TopLevelWindowEntry> entries;
    if (!QX11Info::isPlatformX11())
        return entries;
    xcb_connection_t* c = QX11Info::connection();
    if (!c)
        return entries;
    const auto root = static_cast<xcb_window_t>(QX11Info::appRootWindow());
    const std::vector<xcb_window_t> windows = stackedWindows(c, root);
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    // The server counts device pixels; the program places in logical ones.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Reply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, *it), nullptr));
        // Unmapped and input-only windows are not seen on the screen.
        if (!attrs || attrs->map_state != XCB_MAP_STATE_VIEWABLE || attrs->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, *it), nullptr));
        if (!geometry)
            continue;
        Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, *it, root, 0, 0), nullptr));
        if (!origin)
            continue;
        const QRect client(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        const QRect device = client.marginsAdded(frameExtents(c, *it, extents));
        const QRect rect = QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio, device.height() / ratio)
                               .toAlignedRect();
        if (!rect.isEmpty())
            entries.append({ quintptr(*it), rect, 1 });
    }
    return entries;
}
