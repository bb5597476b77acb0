/*
 * Talks to the X server over an xcb connection of its own, held in one lazily created Connection
 * that also caches interned atoms. Each function but OwnDisplays first calls server(), which
 * reopens a broken connection and drops queued events, then sends requests and waits for their
 * replies, freeing each reply with free(). PlaceInside and IsPlacedInside move and check a window
 * inside a parent; IsSettled tells when it may be taken. HoldsFocus walks up from the focus
 * window, and SendKey maps a Latin-1 keysym to a keycode before sending synthetic key events.
 */
#include "platform/x11windows.h"

#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The connection, the root window of the screen it opened on, and the atom cache; c stays null
// when connecting fails, which server() reads as no server.
struct Connection
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    QHash<QByteArray, xcb_atom_t> atoms; // an atom's number never changes while the server runs

    // A null display name makes xcb use DISPLAY and report that display's screen number, so the
    // roots iterator is stepped that many screens on. A failed connection is still disconnected
    // before c is nulled.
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
    // Never freed; when the first connect failed, the Connection stays cached with c null, so
    // every later call returns null without trying to connect again.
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

// Only successful lookups are cached, so a name that gave NONE is asked for again next time.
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

// 0 when the window is gone or the query fails; in HoldsFocus a 0 ends the walk.
xcb_window_t parentOf(Connection *s, xcb_window_t window)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(s->c, xcb_query_tree(s->c, window), nullptr);
    const xcb_window_t parent = tree ? tree->parent : 0;
    free(tree);
    return parent;
}

// Fetches the whole keyboard map and returns the first keycode whose first keysym matches, or 0.
// With min_keycode 8 and max_keycode 255, count is 248, and a match at k = 30 gives keycode 38.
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

// A name counts only when lstat sees a socket itself, not a link, owned by the effective user.
// Numbers are sorted as integers, so X2 comes before X10, unlike a sort by name.
QStringList OwnDisplays(const QString &socketFolder)
{
    QList<int> numbers;
    const QDir folder(socketFolder);
    static const QRegularExpression socketName(QStringLiteral("^X(\\d{1,6})$"));
    for (const QString &name : folder.entryList(QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = socketName.match(name);
        struct stat st;
        if (m.hasMatch() && ::lstat(QFile::encodeName(folder.filePath(name)).constData(), &st) == 0
            && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid())
            numbers << m.captured(1).toInt();
    }
    std::sort(numbers.begin(), numbers.end());
    QStringList displays;
    for (int n : numbers)
        displays << QLatin1Char(':') + QString::number(n);
    return displays;
}

bool IsSettled(quint32 window)
{
    Connection *s = server();
    if (!s)
        return false;
    // All three requests go out before any reply is awaited, so they share one round trip.
    const xcb_get_property_cookie_t wmCookie =
        xcb_get_property(s->c, 0, s->root, atom(s, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1);
    const xcb_get_window_attributes_cookie_t attrCookie = xcb_get_window_attributes(s->c, window);
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(s->c, window);
    xcb_get_property_reply_t *wm = xcb_get_property_reply(s->c, wmCookie, nullptr);
    // A manager is taken to run when the root carries a _NET_SUPPORTING_WM_CHECK window.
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
    // Coordinates are cut to 16 bits, as the reparent request carries them.
    xcb_reparent_window(s->c, window, parent, int16_t(x), int16_t(y));
    const uint32_t geometry[] = {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)};
    xcb_configure_window(s->c, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    xcb_map_window(s->c, window);
    xcb_flush(s->c);
    // The server handles requests in order, so the queries that IsPlacedInside sends after the
    // flush see the outcome of these changes.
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
    // Only UNMAPPED fails: a window that is mapped but not viewable, because its parent is not
    // shown, still counts.
    const bool mapped = a && a->map_state != XCB_MAP_STATE_UNMAPPED;
    free(a);
    return sized && mapped;
}

bool HoldsFocus(quint32 window)
{
    Connection *s = server();
    if (!s || !window)
        return false;
    xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(s->c, xcb_get_input_focus(s->c), nullptr);
    xcb_window_t w = r ? r->focus : xcb_window_t(XCB_NONE);
    free(r);
    // None and PointerRoot name no window; the player draws in windows of its own inside it.
    for (int depth = 0; depth < 8 && w > XCB_INPUT_FOCUS_POINTER_ROOT && w != s->root; ++depth) {
        if (w == window)
            return true;
        w = parentOf(s, w);
    }
    return false;
}

bool SendKey(quint32 window, char letter)
{
    Connection *s = server();
    if (!s || !window)
        return false;
    // Latin-1 keysyms equal the character's code, so 'p' is looked up as keysym 0x70; quint8 keeps
    // letters above 127 from going negative.
    const xcb_keycode_t code = keycodeOf(s, xcb_keysym_t(quint8(letter)));
    if (!code)
        return false;
    for (uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        // Zero-initialised, so no modifier state and no pointer position are sent.
        xcb_key_press_event_t e = {};
        e.response_type = type;
        e.detail = code;
        e.time = XCB_CURRENT_TIME;
        e.root = s->root;
        e.event = window;
        e.child = XCB_NONE;
        e.same_screen = 1;
        // With propagate 0 the event goes only to clients that selected the matching key mask on
        // `window` itself.
        xcb_send_event(s->c, 0, window, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char *>(&e));
    }
    xcb_flush(s->c);
    return true;
}

} // namespace X11Windows
