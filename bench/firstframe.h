#pragma once
// Shared by the start-up benchmarks: starts a program and times it to its first frame on screen,
// found through its own connection to the X server. The first frame is the first look at the
// window whose _NET_WM_PID is the program that is not black (a player clears its window before
// it shows a picture). A player that waits unseen to be taken into another program's window
// (viewcore's way) is taken into a window of the benchmark's at once, as the program does.

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

class FirstFrame
{
public:
    FirstFrame()
    {
        int screen = 0;
        m_x = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(m_x)) {
            xcb_disconnect(m_x);
            m_x = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_x));
        for (int i = 0; i < screen; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        const char *name = "_NET_WM_PID";
        auto *r = xcb_intern_atom_reply(m_x, xcb_intern_atom(m_x, 0, uint16_t(strlen(name)), name), nullptr);
        m_pidAtom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        m_screen = *it.data;
    }
    ~FirstFrame()
    {
        if (m_x)
            xcb_disconnect(m_x);
    }
    FirstFrame(const FirstFrame &) = delete;
    FirstFrame &operator=(const FirstFrame &) = delete;

    bool isOpen() const { return m_x != nullptr; }

    // Milliseconds from starting the program to its first frame; negative when none came within
    // 20 s. The program is killed afterwards.
    double measure(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(program, args);
        if (!p.waitForStarted())
            return -1;
        xcb_window_t w = 0;
        double ms = -1;
        while (t.elapsed() < 20000 && p.state() == QProcess::Running) {
            if (!w) {
                w = windowOf(m_root, quint32(p.processId()), 4);
                if (w && waitsToBeTaken(w)) {
                    xcb_reparent_window(m_x, w, host(), 0, 0);
                    xcb_map_window(m_x, w);
                    xcb_flush(m_x);
                }
            }
            if (w && showsPicture(w)) {
                ms = t.nsecsElapsed() / 1e6;
                break;
            }
            QThread::msleep(2);
        }
        p.kill();
        p.waitForFinished();
        return ms;
    }

private:
    // A window to take players into, made on first use (the warm-up run), in the bottom right
    // corner, out of the window manager's way.
    xcb_window_t host()
    {
        if (!m_host) {
            m_host = xcb_generate_id(m_x);
            const uint32_t values[] = {m_screen.black_pixel, 1};
            xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_host, m_root, int16_t(m_screen.width_in_pixels - 400),
                              int16_t(m_screen.height_in_pixels - 300), 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                              XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
            xcb_map_window(m_x, m_host);
        }
        return m_host;
    }

    // An unmapped window that no window manager is to handle.
    bool waitsToBeTaken(xcb_window_t w)
    {
        auto *a = xcb_get_window_attributes_reply(m_x, xcb_get_window_attributes(m_x, w), nullptr);
        const bool waits = a && a->override_redirect && a->map_state == XCB_MAP_STATE_UNMAPPED;
        free(a);
        return waits;
    }

    quint32 cardinal(xcb_window_t w, xcb_atom_t prop)
    {
        auto *r = xcb_get_property_reply(m_x, xcb_get_property(m_x, 0, w, prop, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        quint32 v = 0;
        if (r && xcb_get_property_value_length(r) >= 4)
            memcpy(&v, xcb_get_property_value(r), 4);
        free(r);
        return v;
    }

    // The window (anywhere in the tree) whose _NET_WM_PID is pid.
    xcb_window_t windowOf(xcb_window_t w, quint32 pid, int depth)
    {
        if (w != m_root && cardinal(w, m_pidAtom) == pid)
            return w;
        if (depth == 0)
            return 0;
        auto *tree = xcb_query_tree_reply(m_x, xcb_query_tree(m_x, w), nullptr);
        xcb_window_t found = 0;
        if (tree) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
                found = windowOf(children[i], pid, depth - 1);
            free(tree);
        }
        return found;
    }

    bool showsPicture(xcb_window_t w)
    {
        auto *g = xcb_get_geometry_reply(m_x, xcb_get_geometry(m_x, w), nullptr);
        if (!g)
            return false;
        const int width = g->width, height = g->height;
        free(g);
        auto *img = xcb_get_image_reply(
            m_x, xcb_get_image(m_x, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, uint16_t(width), uint16_t(height), ~0u), nullptr);
        if (!img)
            return false;
        const uint8_t *p = xcb_get_image_data(img);
        const int n = xcb_get_image_data_length(img);
        bool lit = false;
        for (int i = 0; i + 2 < n && !lit; i += 4)
            lit = p[i] > 40 || p[i + 1] > 40 || p[i + 2] > 40;
        free(img);
        return lit;
    }

    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_host = 0;
    xcb_screen_t m_screen = {};
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

inline double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
