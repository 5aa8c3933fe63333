// Top-level windows on X11. With a window manager that keeps _NET_CLIENT_LIST_STACKING the
// clients come from there; otherwise the children of the root window are walked (bottom
// first), each standing for the client inside it that carries WM_STATE, or for itself when
// no window manager has framed it.
#include "Desktop.h"

#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace desktop {
namespace {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    const auto cookie = xcb_intern_atom(c, 1, static_cast<uint16_t>(strlen(name)), name);
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t atom,
                                         xcb_atom_t type, uint32_t longs)
{
    if (atom == XCB_ATOM_NONE)
        return {};
    const auto cookie = xcb_get_property(c, 0, w, atom, type, 0, longs);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (reply && reply->type == XCB_ATOM_NONE)
        return {};
    return reply;
}

struct Atoms {
    xcb_atom_t clientListStacking, wmState, netWmName, utf8String;
};

QString windowTitle(xcb_connection_t *c, const Atoms &atoms, xcb_window_t w)
{
    // The window's name, read with room for 256 characters as the system reads it.
    constexpr uint32_t kLongs = 256; // 1 KiB: 256 characters even in UTF-8 Cyrillic
    if (auto reply = property(c, w, atoms.netWmName, atoms.utf8String, kLongs)) {
        const int len = xcb_get_property_value_length(reply.get());
        if (len > 0)
            return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())),
                                     len)
                .left(255);
    }
    if (auto reply = property(c, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kLongs)) {
        const int len = xcb_get_property_value_length(reply.get());
        const char *data = static_cast<const char *>(xcb_get_property_value(reply.get()));
        if (len <= 0)
            return {};
        if (reply->type == atoms.utf8String)
            return QString::fromUtf8(data, len).left(255);
        return QString::fromLatin1(data, len).left(255); // STRING is Latin-1
    }
    return {};
}

bool hasOwner(xcb_connection_t *c, xcb_window_t w)
{
    auto reply = property(c, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1);
    if (!reply || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    return *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get())) != XCB_NONE;
}

std::vector<xcb_window_t> children(xcb_connection_t *c, xcb_window_t w)
{
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
    if (!tree)
        return {};
    const xcb_window_t *kids = xcb_query_tree_children(tree.get());
    return {kids, kids + xcb_query_tree_children_length(tree.get())};
}

// The client window with WM_STATE at or below `w` (a window manager's frame holds one).
xcb_window_t clientBelow(xcb_connection_t *c, const Atoms &atoms, xcb_window_t w, int depth)
{
    if (property(c, w, atoms.wmState, XCB_GET_PROPERTY_TYPE_ANY, 1))
        return w;
    if (depth >= 3)
        return XCB_NONE;
    for (xcb_window_t child : children(c, w))
        if (const xcb_window_t found = clientBelow(c, atoms, child, depth + 1); found != XCB_NONE)
            return found;
    return XCB_NONE;
}

std::vector<xcb_window_t> clientWindows(xcb_connection_t *c, const Atoms &atoms, xcb_window_t root)
{
    if (auto list = property(c, root, atoms.clientListStacking, XCB_ATOM_WINDOW, 4096)) {
        const auto *ids = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
        const int n = xcb_get_property_value_length(list.get()) / 4;
        if (n > 0)
            return {ids, ids + n};
    }
    std::vector<xcb_window_t> result;
    for (xcb_window_t child : children(c, root)) {
        if (const xcb_window_t client = clientBelow(c, atoms, child, 0); client != XCB_NONE) {
            result.push_back(client);
            continue;
        }
        // No window manager: a mapped window that is not a menu or tooltip is a client.
        Reply<xcb_get_window_attributes_reply_t> attrs(xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, child), nullptr));
        if (attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE && !attrs->override_redirect)
            result.push_back(child);
    }
    return result;
}

} // namespace

std::vector<TopLevelWindow> TopLevelWindows()
{
    std::vector<TopLevelWindow> windows;
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return windows;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (it.rem) {
        const Atoms atoms{internAtom(c, "_NET_CLIENT_LIST_STACKING"), internAtom(c, "WM_STATE"),
                          internAtom(c, "_NET_WM_NAME"), internAtom(c, "UTF8_STRING")};
        for (xcb_window_t w : clientWindows(c, atoms, it.data->root))
            windows.push_back({windowTitle(c, atoms, w).toStdString(), hasOwner(c, w)});
    }
    xcb_disconnect(c);
    return windows;
}

} // namespace desktop
