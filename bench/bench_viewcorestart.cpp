// From starting a player to its first frame on screen: viewcore against mpv started directly
// with the same settings, runs alternating so both see the same load. The first frame is the
// first look at the player's window (the one whose _NET_WM_PID is the player) that is not
// black. Prints every run and the medians.
// Usage: bench_viewcorestart RUNS CLIP VIEWCORE WORD MPV-ARGS...   (on an X server)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t *x = nullptr;
xcb_window_t root = 0;

xcb_atom_t atom(const char *name)
{
    auto *r = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

quint32 cardinal(xcb_window_t w, xcb_atom_t prop)
{
    auto *r = xcb_get_property_reply(x, xcb_get_property(x, 0, w, prop, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    quint32 v = 0;
    if (r && xcb_get_property_value_length(r) >= 4)
        memcpy(&v, xcb_get_property_value(r), 4);
    free(r);
    return v;
}

// The window (anywhere in the tree) whose _NET_WM_PID is pid.
xcb_window_t windowOf(xcb_window_t w, quint32 pid, xcb_atom_t pidAtom, int depth)
{
    if (w != root && cardinal(w, pidAtom) == pid)
        return w;
    if (depth == 0)
        return 0;
    auto *tree = xcb_query_tree_reply(x, xcb_query_tree(x, w), nullptr);
    xcb_window_t found = 0;
    if (tree) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            found = windowOf(children[i], pid, pidAtom, depth - 1);
        free(tree);
    }
    return found;
}

// Whether the window shows anything but black (a player clears its window before the first frame).
bool showsPicture(xcb_window_t w)
{
    auto *g = xcb_get_geometry_reply(x, xcb_get_geometry(x, w), nullptr);
    if (!g)
        return false;
    const int width = g->width, height = g->height;
    free(g);
    auto *img = xcb_get_image_reply(x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width, height, ~0u), nullptr);
    if (!img)
        return false;
    const uint8_t *p = xcb_get_image_data(img);
    const int n = xcb_get_image_data_length(img);
    bool lit = false;
    for (int i = 0; i < n && !lit; i += 4)
        lit = p[i] > 40 || p[i + 1] > 40 || p[i + 2] > 40;
    free(img);
    return lit;
}

// Milliseconds from start to the first frame; negative when none came within 20 s.
double firstFrameMs(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    xcb_window_t w = 0;
    double ms = -1;
    while (t.elapsed() < 20000 && p.state() == QProcess::Running) {
        if (!w)
            w = windowOf(root, quint32(p.processId()), pidAtom, 4);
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

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5) {
        std::fprintf(stderr, "usage: %s RUNS CLIP VIEWCORE WORD MPV-ARGS...\n", argv[0]);
        return 2;
    }
    const int runs = a[1].toInt();
    const QString clip = a[2], viewcore = a[3], word = a[4];
    const QStringList mpvArgs = a.mid(5) + QStringList{clip};
    int screen = 0;
    x = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    root = it.data->root;

    QList<double> viaViewcore, viaMpv;
    const QStringList viewcoreArgs{word, "-ss", "0", "-x", "320", "-y", "240", clip};
    firstFrameMs(viewcore, viewcoreArgs); // warm the caches
    firstFrameMs("mpv", mpvArgs);
    for (int i = 1; i <= runs; ++i) {
        const double m = firstFrameMs("mpv", mpvArgs);
        const double v = firstFrameMs(viewcore, viewcoreArgs);
        if (m < 0 || v < 0) {
            std::fprintf(stderr, "run %d: no first frame (mpv %.0f, viewcore %.0f)\n", i, m, v);
            return 1;
        }
        viaMpv << m;
        viaViewcore << v;
        std::printf("run %d: first frame: mpv %.0f ms, viewcore %.0f ms\n", i, m, v);
    }
    const double mv = median(viaViewcore), mm = median(viaMpv);
    std::printf("median first frame: mpv %.0f ms, viewcore %.0f ms, ratio %.2f (goal <= 1.3, under 500 ms idle)\n",
                mm, mv, mv / mm);
    xcb_disconnect(x);
    return 0;
}
