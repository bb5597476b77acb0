/*
 * Makes and drives the X window libmpv draws into, over a raw xcb connection. open() connects,
 * reserves the window id and reads the keyboard map, and must come before create(), which makes
 * the window override-redirect and unmapped with its title, process id, class, close protocol and
 * size hints. frameReady() starts the grace timer. takeEvents(), fed by a socket notifier on the
 * connection, tracks mapping and reparenting, maps libmpv's child windows and hands P, Q and close
 * requests to the callbacks. A reparent before the window shows itself counts as adoption and
 * stops the timer; otherwise showOnItsOwn() hands the window to the window manager.
 */
#include "videowindow.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

VideoWindow::VideoWindow(int width, int height)
    : m_width(width), m_height(height)
{
    m_grace.setSingleShot(true);
    m_grace.setInterval(kAdoptionGrace);
    // Fires once; the check covers an adoption that lands while the timeout is already queued.
    connect(&m_grace, &QTimer::timeout, this, [this] {
        if (!m_adopted)
            showOnItsOwn();
    });
}

VideoWindow::~VideoWindow()
{
    // The notifier goes before the connection, so it no longer watches the descriptor xcb closes.
    delete m_notifier;
    if (m_c) {
        // The id reserved by open() alone names no server window, so it is destroyed only after a
        // successful create().
        if (m_created)
            xcb_destroy_window(m_c, m_window);
        xcb_disconnect(m_c);
    }
}

bool VideoWindow::open(QString *error)
{
    int screenNumber = 0;
    // A null name makes xcb take the server from DISPLAY and store its screen number, e.g. 1 for
    // ":0.1".
    m_c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_c)) {
        // A failed xcb_connect still returns a connection object that must be disconnected.
        xcb_disconnect(m_c);
        m_c = nullptr;
        const QString display = qEnvironmentVariable("DISPLAY");
        *error = display.isEmpty() ? QStringLiteral("DISPLAY is not set")
                                   : QStringLiteral("no X server answers at \"%1\"").arg(display);
        return false;
    }
    const xcb_setup_t *setup = xcb_get_setup(m_c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Walks to that screen, stopping early if the server lists fewer.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    m_visualBlack = it.data->black_pixel;
    m_window = xcb_generate_id(m_c);

    // The keyboard map, to tell P and Q from the key codes the program sends.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    m_minKeycode = setup->min_keycode;
    // If the map cannot be read, m_keysymsPerCode stays 0 and letterOf() never finds a letter.
    if (xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, uint8_t(count)), nullptr)) {
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        const int n = xcb_get_keyboard_mapping_keysyms_length(map);
        m_keysymsPerCode = map->keysyms_per_keycode;
        for (int i = 0; i < n; ++i)
            m_keysyms << syms[i];
        free(map);
    }
    m_deleteAtom = atom("WM_DELETE_WINDOW");

    // takeEvents() runs when the socket becomes readable and drains everything xcb has queued.
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_c), QSocketNotifier::Read);
    connect(m_notifier, &QSocketNotifier::activated, this, &VideoWindow::takeEvents);
    return true;
}

quint32 VideoWindow::atom(const char *name)
{
    // Blocks for the reply; with only-if-exists set to 0 the server creates the atom if it is new.
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr);
    const quint32 a = r ? r->atom : quint32(XCB_ATOM_NONE);
    free(r);
    return a;
}

void VideoWindow::setText(quint32 property, quint32 type, const QByteArray &text)
{
    // Format 8 makes the length a byte count, so no terminating zero is written.
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, property, type, 8, uint32_t(text.size()),
                        text.constData());
}

bool VideoWindow::create(QString *error)
{
    if (!m_c)
        return false;
    // Black until the first frame, as the panel it goes into; out of the window manager's hands.
    const uint32_t values[] = {m_visualBlack, 1,
                               XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY
                                   | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    // The values follow the mask bits in ascending order; substructure notify lets takeEvents()
    // see libmpv's child window created and mapped.
    const xcb_void_cookie_t made = xcb_create_window_checked(
        m_c, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, uint16_t(m_width), uint16_t(m_height), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // A checked request waited on here reports the refusal now instead of as a later event.
    if (xcb_generic_error_t *e = xcb_request_check(m_c, made)) {
        *error = QStringLiteral("the X server refused the window (error %1)").arg(e->error_code);
        free(e);
        return false;
    }
    m_created = true;
    const QByteArray title("Preview");
    setText(XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    setText(atom("_NET_WM_NAME"), atom("UTF8_STRING"), title);
    // WM_CLASS holds instance then class, each zero-terminated, so the embedded zeros belong to
    // the value.
    setText(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, QByteArrayLiteral("viewcore\0viewcore\0"));
    const uint32_t pid = uint32_t(getpid());
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1,
                        &m_deleteAtom);
    // Shown on its own, it comes at the size asked for: a window manager places it, sized as it is.
    uint32_t hints[18] = {};
    // WM_SIZE_HINTS is 18 words; bit 3 of the flags marks a program-chosen size, given in words 3
    // and 4.
    hints[0] = 1u << 3; // the program chose the size
    hints[3] = uint32_t(m_width);
    hints[4] = uint32_t(m_height);
    xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, 18, hints);
    xcb_flush(m_c);
    return true;
}

void VideoWindow::frameReady()
{
    // Starts at most once; later frames, or frames after adoption or showing, change nothing.
    if (m_created && !m_adopted && !m_shown && !m_grace.isActive())
        m_grace.start();
}

void VideoWindow::showOnItsOwn()
{
    if (!m_c || m_shown)
        return;
    // Set before mapping, so the window manager's own framing reparent is not taken for adoption.
    m_shown = true;
    // An ordinary top-level window now, framed and placed by the window manager like any other.
    const uint32_t managed = 0;
    // Override-redirect is cleared first so the map request goes through the window manager.
    xcb_change_window_attributes(m_c, m_window, XCB_CW_OVERRIDE_REDIRECT, &managed);
    xcb_map_window(m_c, m_window);
    xcb_flush(m_c);
}

char VideoWindow::letterOf(quint8 keycode, quint16 state) const
{
    // First keysym of this key code: with min keycode 8 and 2 per code, keycode 33 gives 50. With
    // Shift, column 1 is tried before column 0; value() gives 0 past the end.
    const int row = (keycode - m_minKeycode) * m_keysymsPerCode;
    for (int column : {(state & XCB_MOD_MASK_SHIFT) ? 1 : 0, 0}) {
        if (column >= m_keysymsPerCode)
            continue;
        const quint32 sym = m_keysyms.value(row + column);
        if (sym == 'p' || sym == 'P')
            return 'p';
        if (sym == 'q' || sym == 'Q')
            return 'q';
    }
    return 0;
}

void VideoWindow::takeEvents()
{
    if (!m_c)
        return;
    if (xcb_connection_has_error(m_c)) {
        m_notifier->setEnabled(false);
        return;
    }
    while (xcb_generic_event_t *e = xcb_poll_for_event(m_c)) {
        // The top bit only marks events sent by another client, so keys the program sends still
        // match.
        switch (e->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const auto *key = reinterpret_cast<xcb_key_press_event_t *>(e);
            if (const char letter = letterOf(key->detail, key->state); letter && keyPressed)
                keyPressed(letter);
            break;
        }
        // libmpv takes the window shown once it sees it mapped, and then never maps its own
        // window inside it: shown after libmpv made that window and before the first frame, the
        // picture would never appear. Whatever lies inside shows whenever the window does.
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<xcb_map_notify_event_t *>(e)->window == m_window)
                m_mapped = true;
            if (m_mapped)
                xcb_map_subwindows(m_c, m_window);
            break;
        // A child made after the window is already mapped is mapped at once.
        case XCB_CREATE_NOTIFY:
            if (m_mapped)
                xcb_map_subwindows(m_c, m_window);
            break;
        case XCB_UNMAP_NOTIFY:
            if (reinterpret_cast<xcb_unmap_notify_event_t *>(e)->window == m_window)
                m_mapped = false;
            break;
        case XCB_REPARENT_NOTIFY: {
            const auto *r = reinterpret_cast<xcb_reparent_notify_event_t *>(e);
            // A window manager framing the window shown on its own does not count.
            if (r->window == m_window && r->parent != m_root && !m_shown) {
                // The grace stops so the window never also shows itself.
                m_adopted = true;
                m_grace.stop();
            }
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
            // The close button arrives as a WM_PROTOCOLS message carrying the delete atom in its
            // first word.
            if (m->format == 32 && m->data.data32[0] == m_deleteAtom && closeRequested)
                closeRequested();
            break;
        }
        default:
            break;
        }
        // Each event is allocated by xcb and freed here after handling.
        free(e);
    }
    // Sends any subwindow map requests made in the loop.
    xcb_flush(m_c);
}
