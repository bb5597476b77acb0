#include "platform/x11windows.h"

#include <xcb/xcb.h>

#include <QHash>
#include <QList>
#include <cstdlib>
#include <cstring>

namespace {

struct Connection
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    QHash<QByteArray, xcb_atom_t> atoms; // an atom's number never changes while the server runs

    Connection()
    {
        int screenNumber = 0;
        c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        root = it.data->root;
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
};

// Opened once; a broken connection (the server went away) is opened again on the next use.
Connection *server()
{
    static Connection *conn = nullptr;
    if (conn && conn->c && xcb_connection_has_error(conn->c)) {
        delete conn;
        conn = nullptr;
    }
    if (!conn)
        conn = new Connection;
    if (!conn->c)
        return nullptr;
    // Nothing here waits for events; errors about windows that went away are dropped.
    while (xcb_generic_event_t *e = xcb_poll_for_event(conn->c))
        free(e);
    return conn;
}

xcb_atom_t atom(Connection *s, const char *name)
{
    const QByteArray key(name);
    if (const auto it = s->atoms.constFind(key); it != s->atoms.constEnd())
        return *it;
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(s->c, xcb_intern_atom(s->c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    if (a != XCB_ATOM_NONE)
        s->atoms.insert(key, a);
    return a;
}

QByteArray property(Connection *s, xcb_window_t window, xcb_atom_t prop, xcb_atom_t type)
{
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(s->c, xcb_get_property(s->c, 0, window, prop, type, 0, 4096), nullptr);
    QByteArray bytes;
    if (r && r->type != XCB_ATOM_NONE)
        bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(r)),
                           xcb_get_property_value_length(r)); // counted in bytes already
    free(r);
    return bytes;
}

QList<xcb_window_t> windowList(const QByteArray &v)
{
    QList<xcb_window_t> list;
    for (qsizetype i = 0; i + 4 <= v.size(); i += 4) {
        xcb_window_t w = 0;
        memcpy(&w, v.constData() + i, 4);
        list << w;
    }
    return list;
}

QString titleOf(Connection *s, xcb_window_t window)
{
    const QByteArray net = property(s, window, atom(s, "_NET_WM_NAME"), atom(s, "UTF8_STRING"));
    if (!net.isEmpty())
        return QString::fromUtf8(net);
    return QString::fromLatin1(property(s, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

// The root's children and their children: top-level windows with or without frames. One level
// at a time, every question of a level sent before the first answer is read, so the walk costs
// `depth` round trips to the server however many windows there are.
void collectTree(Connection *s, xcb_window_t window, int depth, QList<xcb_window_t> *out)
{
    QList<xcb_window_t> level{window};
    for (int d = 0; d < depth && !level.isEmpty(); ++d) {
        QList<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(level.size());
        for (xcb_window_t w : level)
            cookies << xcb_query_tree(s->c, w);
        QList<xcb_window_t> next;
        for (const xcb_query_tree_cookie_t &cookie : cookies) {
            xcb_query_tree_reply_t *tree = xcb_query_tree_reply(s->c, cookie, nullptr);
            if (!tree)
                continue;
            const xcb_window_t *children = xcb_query_tree_children(tree);
            const int count = xcb_query_tree_children_length(tree);
            for (int i = 0; i < count; ++i)
                next << children[i];
            free(tree);
        }
        *out << next;
        level = next;
    }
}

// The _NET_WM_PID of each window (0 where it has none), asked all at once.
QList<qint64> pidsOf(Connection *s, const QList<xcb_window_t> &windows)
{
    const xcb_atom_t pidAtom = atom(s, "_NET_WM_PID");
    QList<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows)
        cookies << xcb_get_property(s->c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    QList<qint64> pids;
    pids.reserve(windows.size());
    for (const xcb_get_property_cookie_t &cookie : cookies) {
        xcb_get_property_reply_t *r = xcb_get_property_reply(s->c, cookie, nullptr);
        quint32 pid = 0;
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
            memcpy(&pid, xcb_get_property_value(r), 4);
        free(r);
        pids << pid;
    }
    return pids;
}

xcb_window_t parentOf(Connection *s, xcb_window_t window)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(s->c, xcb_query_tree(s->c, window), nullptr);
    const xcb_window_t parent = tree ? tree->parent : 0;
    free(tree);
    return parent;
}

xcb_keycode_t keycodeOf(Connection *s, xcb_keysym_t keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(s->c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
        s->c, xcb_get_keyboard_mapping(s->c, setup->min_keycode, uint8_t(count)), nullptr);
    xcb_keycode_t code = 0;
    if (map) {
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count && !code; ++k)
            if (syms[k * map->keysyms_per_keycode] == keysym)
                code = xcb_keycode_t(setup->min_keycode + k);
        free(map);
    }
    return code;
}

} // namespace

namespace X11Windows {

bool Available()
{
    return server() != nullptr;
}

quint32 FindWindowOfProcess(const QString &title, qint64 pid)
{
    Connection *s = server();
    if (!s || pid <= 0)
        return 0;
    // Asked all at once, one round trip: whether a window manager runs, the windows it manages,
    // and the root's own children. A window the manager leaves alone (override-redirect, as the
    // player makes its window, unmapped until it is taken) is in no client list, only among the
    // root's children. Without a manager (or with one that keeps no list) the tree is walked
    // deeper, into frames.
    const xcb_get_property_cookie_t wmCookie =
        xcb_get_property(s->c, 0, s->root, atom(s, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
    const xcb_get_property_cookie_t listCookie =
        xcb_get_property(s->c, 0, s->root, atom(s, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096);
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(s->c, s->root);
    xcb_get_property_reply_t *wm = xcb_get_property_reply(s->c, wmCookie, nullptr);
    const bool managed = wm && xcb_get_property_value_length(wm) > 0;
    free(wm);
    QList<xcb_window_t> candidates;
    if (xcb_get_property_reply_t *list = xcb_get_property_reply(s->c, listCookie, nullptr)) {
        if (list->format == 32)
            candidates = windowList(QByteArray(static_cast<const char *>(xcb_get_property_value(list)),
                                               xcb_get_property_value_length(list)));
        free(list);
    }
    const bool listed = !candidates.isEmpty();
    if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(s->c, treeCookie, nullptr)) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0, n = xcb_query_tree_children_length(tree); i < n; ++i)
            if (!candidates.contains(children[i]))
                candidates << children[i];
        free(tree);
    }
    if (!managed || !listed)
        collectTree(s, s->root, 3, &candidates);
    // The process first (one round trip for all), the title only of the few windows it owns.
    const QList<qint64> pids = pidsOf(s, candidates);
    for (qsizetype i = 0; i < candidates.size(); ++i)
        if (pids.at(i) == pid && titleOf(s, candidates.at(i)) == title)
            return candidates.at(i);
    return 0;
}

bool IsSettled(quint32 window)
{
    Connection *s = server();
    if (!s)
        return false;
    const xcb_get_property_cookie_t wmCookie =
        xcb_get_property(s->c, 0, s->root, atom(s, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
    const xcb_get_window_attributes_cookie_t attrCookie = xcb_get_window_attributes(s->c, window);
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(s->c, window);
    xcb_get_property_reply_t *wm = xcb_get_property_reply(s->c, wmCookie, nullptr);
    const bool managed = wm && xcb_get_property_value_length(wm) > 0;
    free(wm);
    xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(s->c, attrCookie, nullptr);
    const bool alone = a && a->override_redirect;
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(s->c, treeCookie, nullptr);
    const bool framed = tree && tree->parent != s->root;
    free(tree);
    // No manager, or a window it never touches: nothing of the manager's is on its way.
    if (!managed || alone)
        return true;
    // Framed, and the frame shown: the manager maps the frame last, after it has sized and
    // placed the window, so nothing of its own handling of the window is still on its way.
    return framed && viewable;
}

bool PlaceInside(quint32 window, quint32 parent, int x, int y, int width, int height)
{
    Connection *s = server();
    if (!s || !window || !parent)
        return false;
    xcb_reparent_window(s->c, window, parent, int16_t(x), int16_t(y));
    const uint32_t geometry[] = {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)};
    xcb_configure_window(s->c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    xcb_map_window(s->c, window);
    xcb_flush(s->c);
    return IsPlacedInside(window, parent, width, height);
}

bool IsPlacedInside(quint32 window, quint32 parent, int width, int height)
{
    Connection *s = server();
    if (!s || !window || parentOf(s, window) != parent)
        return false;
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(s->c, xcb_get_geometry(s->c, window), nullptr);
    const bool sized = g && g->width == width && g->height == height;
    free(g);
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(s->c, xcb_get_window_attributes(s->c, window), nullptr);
    const bool mapped = a && a->map_state != XCB_MAP_STATE_UNMAPPED;
    free(a);
    return sized && mapped;
}

qint64 FocusedWindowProcess()
{
    Connection *s = server();
    if (!s)
        return 0;
    xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(s->c, xcb_get_input_focus(s->c), nullptr);
    xcb_window_t w = r ? r->focus : xcb_window_t(XCB_NONE);
    free(r);
    // None and PointerRoot name no window.
    for (int depth = 0; depth < 8 && w > XCB_INPUT_FOCUS_POINTER_ROOT && w != s->root; ++depth) {
        if (const qint64 pid = pidsOf(s, {w}).value(0))
            return pid;
        w = parentOf(s, w);
    }
    return 0;
}

bool SendKey(quint32 window, char letter)
{
    Connection *s = server();
    if (!s || !window)
        return false;
    const xcb_keycode_t code = keycodeOf(s, xcb_keysym_t(quint8(letter)));
    if (!code)
        return false;
    for (uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t e = {};
        e.response_type = type;
        e.detail = code;
        e.time = XCB_CURRENT_TIME;
        e.root = s->root;
        e.event = window;
        e.child = XCB_NONE;
        e.same_screen = 1;
        xcb_send_event(s->c, 0, window, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char *>(&e));
    }
    xcb_flush(s->c);
    return true;
}

} // namespace X11Windows
