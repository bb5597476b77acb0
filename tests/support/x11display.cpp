/*
 * Wraps one xcb connection to the display named by DISPLAY; each query sends a request, waits for
 * its reply and frees it. watchNewWindows selects structure events on the root, and takeEvents
 * drains them into m_created after a round trip. That way newWindows sees every creation the
 * server announced before the call. The other methods read properties, geometry and the window
 * tree, grab pixels, and synthesize key events.
 */
#include "x11display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

X11Display::X11Display()
{
    int screenNumber = 0;
    // screenNumber is filled from the screen part of DISPLAY.
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    // On failure the connection is still freed and m_connection stays null, so isOpen() reports
    // false.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps the root iterator to the chosen screen; screen 1 advances it once.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_connection = c;
    m_root = it.data->root;
}

X11Display::~X11Display()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

quint32 X11Display::atom(const char *name)
{
    // only_if_exists is 0, so a name not yet known to the server is created rather than answered
    // with none.
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
    const quint32 a = r ? r->atom : quint32(XCB_ATOM_NONE);
    free(r);
    return a;
}

QByteArray X11Display::property(quint32 window, quint32 prop, quint32 type)
{
    xcb_get_property_reply_t *r = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, prop, type, 0, 65536), nullptr);
    QByteArray bytes;
    if (r && r->type != XCB_ATOM_NONE)
        bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r)); // in bytes
    free(r);
    return bytes;
}

void X11Display::watchNewWindows()
{
    // Existing queued events are drained and the list is cleared, so only windows made after this
    // call are counted.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    takeEvents();
    m_created.clear();
}

void X11Display::takeEvents()
{
    // A round trip: every event the server sent before it has arrived.
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    while (xcb_generic_event_t *e = xcb_poll_for_event(m_connection)) {
        // The high bit of response_type marks an event sent by a client, so it is masked off. Only
        // children of the root are kept; subwindows are ignored.
        if ((e->response_type & 0x7f) == XCB_CREATE_NOTIFY) {
            const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(e);
            if (created->parent == m_root)
                m_created << created->window;
        }
        free(e);
    }
}

QList<quint32> X11Display::newWindows()
{
    takeEvents();
    return m_created;
}

QString X11Display::titleOf(quint32 window)
{
    // The UTF-8 _NET_WM_NAME wins; the Latin-1 WM_NAME is read only when that is missing or empty.
    const QByteArray net = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    if (!net.isEmpty())
        return QString::fromUtf8(net);
    return QString::fromLatin1(property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

void X11Display::collectTitled(quint32 window, const QString &title, int depth, QList<quint32> *found)
{
    // The root itself is never reported, even when it carries the title.
    if (window != m_root && titleOf(window) == title)
        *found << window;
    if (depth == 0)
        return;
    // A window gone between listing and querying gives no reply, so it and its subtree are
    // skipped.
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i)
        collectTitled(children[i], title, depth - 1, found);
    free(tree);
}

QList<quint32> X11Display::windowsTitled(const QString &title)
{
    QList<quint32> found;
    // Depth 4 searches windows up to four levels below the root.
    collectTitled(m_root, title, 4, &found);
    return found;
}

quint32 X11Display::pidOf(quint32 window)
{
    const QByteArray v = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
    // A CARDINAL is 32 bits, returned by the server in this client's byte order, so a plain copy
    // reads it.
    if (v.size() < 4)
        return 0;
    quint32 pid = 0;
    memcpy(&pid, v.constData(), 4);
    return pid;
}

QSize X11Display::sizeOf(quint32 window)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    const QSize size = g ? QSize(g->width, g->height) : QSize();
    free(g);
    return size;
}

QRect X11Display::geometryOf(quint32 window)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
    const QRect rect = g ? QRect(g->x, g->y, g->width, g->height) : QRect();
    free(g);
    return rect;
}

bool X11Display::isShown(quint32 window)
{
    xcb_get_window_attributes_reply_t *a = xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
    const bool shown = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return shown;
}

quint32 X11Display::parentOf(quint32 window)
{
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
    const quint32 parent = tree ? tree->parent : 0;
    free(tree);
    return parent;
}

bool X11Display::isInside(quint32 window, quint32 ancestor)
{
    // Walks up until the root or a gone window (parent 0); the window itself is never counted as
    // its own ancestor.
    for (quint32 w = parentOf(window); w && w != m_root; w = parentOf(w))
        if (w == ancestor)
            return true;
    return false;
}

bool X11Display::hasWindowManager()
{
    // The mark names a window of the manager's that carries the same mark; a manager that was
    // killed leaves the mark on the root naming a window that is gone.
    const quint32 check = atom("_NET_SUPPORTING_WM_CHECK");
    const QByteArray named = property(m_root, check, XCB_ATOM_WINDOW);
    if (named.size() != 4)
        return false;
    quint32 window = 0;
    memcpy(&window, named.constData(), 4);
    // The bytes must match exactly; a window that is gone yields empty bytes, so the check is
    // false.
    return property(window, check, XCB_ATOM_WINDOW) == named;
}

QList<quint32> X11Display::managedWindows()
{
    const QByteArray v = property(m_root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    QList<quint32> windows;
    // Each entry is a 32-bit window id; a trailing partial entry is ignored.
    for (qsizetype i = 0; i + 4 <= v.size(); i += 4) {
        quint32 w = 0;
        memcpy(&w, v.constData() + i, 4);
        windows << w;
    }
    return windows;
}

QImage X11Display::grab(quint32 window)
{
    const QSize size = sizeOf(window);
    // No geometry, which happens when the window is gone, returns a null image before any pixels
    // are requested.
    if (size.isEmpty())
        return {};
    xcb_get_image_reply_t *r = xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, size.width(), size.height(), ~0u),
        nullptr);
    if (!r)
        return {};
    QImage image;
    // The test server runs at 24 bits a pixel, stored in 32.
    if (r->depth == 24 && xcb_get_image_data_length(r) == size.width() * size.height() * 4)
        image = QImage(xcb_get_image_data(r), size.width(), size.height(), QImage::Format_RGB32).copy();
    free(r);
    return image;
}

quint8 X11Display::keycodeOf(quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // Both ends are included: keycodes 8 to 255 give a count of 248.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr);
    quint8 code = 0;
    if (map) {
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count && !code; ++k)
            if (syms[k * map->keysyms_per_keycode] == keysym)
                code = quint8(setup->min_keycode + k);
        free(map);
    }
    return code;
}

void X11Display::sendKey(quint32 window, char keysym, bool shift)
{
    // The char goes through quint8, so a Latin-1 letter above 127 keeps its value instead of
    // turning negative.
    const quint8 code = keycodeOf(quint8(keysym));
    for (quint8 type : {quint8(XCB_KEY_PRESS), quint8(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t e = {};
        e.response_type = type;
        e.detail = code;
        e.time = XCB_CURRENT_TIME;
        e.root = m_root;
        e.event = window;
        e.child = XCB_NONE;
        e.same_screen = 1;
        e.state = shift ? XCB_MOD_MASK_SHIFT : 0;
        // propagate is 0, and the mask limits delivery to clients that selected press or release
        // events on this window.
        xcb_send_event(m_connection, 0, window,
                       type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char *>(&e));
    }
    // Flushed so the events leave before the caller waits for a reaction.
    xcb_flush(m_connection);
}
