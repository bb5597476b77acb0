// SPDX-License-Identifier: GPL-3.0-or-later
// The preview as the window drives it, next to mpv started directly on the same file, runs
// alternating so both see the same load: from Play to the first frame showing in the panel
// against mpv's start to its first frame, and the main thread's longest stall while Play, a seek
// and Stop run. A 5 ms timer measures the stalls: any gap between its ticks beyond 5 ms is time
// the window could not answer, less the time this benchmark itself spent looking at the screen.
// Last, a series of screenshots 20 ms apart while Play, a seek and Stop run a few times: nothing
// of the player may show anywhere on the screen but in the panel.
// Usage: bench_previewplay RUNS CLIP MPV-ARGS...   (on an X server with a window manager; the
// program's folder is the build's bin folder; BENCH_OUTSIDE_SHOT=file.png saves the first
// screenshot with a change outside the panel, BENCH_VERBOSE=1 tells what the player does)

#include "firstframe.h"

#include "base/paths.h"
#include "base/toolsettings.h"
#include "preview/previewcommand.h"
#include "preview/previewplayer.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QtWidgets/QApplication>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

qint64 longestGap = 0;
qint64 probeNs = 0; // spent by the benchmark's own looks since the last tick

void waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Whether the panel shows anything but black. Grabbed through the top-level window, which shows
// its children's pictures as well.
bool showsPicture(QWidget *panel)
{
    QElapsedTimer t;
    t.start();
    const QRect r = panel->geometry();
    const QImage image =
        panel->screen()->grabWindow(panel->window()->winId(), r.x(), r.y(), r.width(), r.height()).toImage();
    bool lit = false;
    for (int y = 0; y < image.height() && !lit; y += 8)
        for (int x = 0; x < image.width() && !lit; x += 8)
            lit = qGray(image.pixel(x, y)) > 40;
    probeNs += t.nsecsElapsed();
    return lit;
}

// The whole screen taken every 20 ms on a thread of its own, each shot compared with the first
// one outside the panel: any change there is something shown outside it.
class ScreenSeries
{
public:
    explicit ScreenSeries(const QRect &panel) : m_panel(panel) {}
    ~ScreenSeries() { stop(); }

    bool start()
    {
        m_x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_x))
            return false;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
        m_first = shot();
        if (m_first.isEmpty())
            return false;
        m_running = true;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    void stop()
    {
        if (m_thread.joinable()) {
            m_running = false;
            m_thread.join();
        }
        if (m_x)
            xcb_disconnect(m_x);
        m_x = nullptr;
    }

    int shots = 0;       // taken
    int outside = 0;     // with a change outside the panel
    int picture = 0;     // with a picture in the panel
    QRect firstChange;   // where the first change outside the panel was

private:
    QByteArray shot()
    {
        auto *r = xcb_get_image_reply(
            m_x, xcb_get_image(m_x, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, 0, 0, uint16_t(m_width), uint16_t(m_height), ~0u),
            nullptr);
        QByteArray bytes;
        if (r && xcb_get_image_data_length(r) == m_width * m_height * 4)
            bytes = QByteArray(reinterpret_cast<const char *>(xcb_get_image_data(r)), m_width * m_height * 4);
        free(r);
        return bytes;
    }
    void run()
    {
        while (m_running) {
            const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            const QByteArray now = shot();
            if (!now.isEmpty())
                compare(now);
            std::this_thread::sleep_until(next);
        }
    }
    void compare(const QByteArray &now)
    {
        ++shots;
        const auto *a = reinterpret_cast<const quint32 *>(m_first.constData());
        const auto *b = reinterpret_cast<const quint32 *>(now.constData());
        QRect changed;
        bool lit = false;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const int i = y * m_width + x;
                if (m_panel.contains(x, y)) {
                    lit = lit || qGray(b[i]) > 40;
                } else if (a[i] != b[i]) {
                    changed |= QRect(x, y, 1, 1);
                }
            }
        picture += lit;
        if (!changed.isEmpty()) {
            if (!outside) {
                firstChange = changed;
                if (const QByteArray path = qgetenv("BENCH_OUTSIDE_SHOT"); !path.isEmpty())
                    QImage(reinterpret_cast<const uchar *>(now.constData()), m_width, m_height, QImage::Format_RGB32)
                        .save(QString::fromLocal8Bit(path));
            }
            ++outside;
        }
    }

    QRect m_panel;
    xcb_connection_t *m_x = nullptr;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
    QByteArray m_first;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0) : QByteArray("?");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS CLIP MPV-ARGS...\n", argv[0]);
        return 2;
    }
    const QStringList a = app.arguments();
    const int runs = a[1].toInt();
    const QString clip = a[2];
    const QStringList mpvArgs = a.mid(3) + QStringList{clip};
    AppPaths paths;
    paths.InstallDir = QStringLiteral(CLIPWRIGHT_BIN_DIR);
    SetPaths(paths);
    FirstFrame mpv;
    if (!mpv.isOpen()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }

    QWidget window;
    window.resize(400, 300);
    QWidget panel(&window);
    panel.setGeometry(20, 20, 263, 196);
    panel.setAutoFillBackground(true);
    QPalette pal = panel.palette();
    pal.setColor(QPalette::Window, Qt::black);
    panel.setPalette(pal);
    window.show();
    waitUntil([&] { return window.isVisible(); }, 2000);
    waitUntil([] { return false; }, 300);
    PreviewPlayer player(&panel);
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
        QObject::connect(&player, &PreviewPlayer::message, [](const QString &text) {
            std::fprintf(stderr, "player: %s\n", qPrintable(text));
        });

    QElapsedTimer beat;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(5);
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    QElapsedTimer since; // for the verbose timeline
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 gap = (beat.nsecsElapsed() - probeNs) / 1000000 - 5;
        if (verbose && gap >= 20)
            std::fprintf(stderr, "  %5lld ms: a stall of %lld ms ends\n", static_cast<long long>(since.elapsed()),
                         static_cast<long long>(gap));
        longestGap = std::max(longestGap, gap);
        beat.restart();
        probeNs = 0;
    });
    if (verbose)
        QObject::connect(&player, &PreviewPlayer::adopted, [&] {
            std::fprintf(stderr, "  %5lld ms: adopted\n", static_cast<long long>(since.elapsed()));
        });
    // The longest stall while `action` runs and for `settle` ms afterwards.
    auto stallOf = [&](const std::function<void()> &action, const std::function<bool()> &done, int settle) {
        longestGap = 0;
        probeNs = 0;
        beat.start();
        since.start();
        ticker.start();
        action();
        if (verbose)
            std::fprintf(stderr, "  %5lld ms: started\n", static_cast<long long>(since.elapsed()));
        waitUntil(done, settle > 500 ? 0 : 5000);
        waitUntil([] { return false; }, settle);
        ticker.stop();
        return double(longestGap);
    };

    QList<double> viaMpv, firstFrame, playStall, seekStall, stopStall, idleStall;
    mpv.measure(QStringLiteral("mpv"), mpvArgs); // warm the caches
    for (int i = 0; i < runs; ++i) {
        const double m = mpv.measure(QStringLiteral("mpv"), mpvArgs);
        // What the machine's load alone costs: the longest stall of a window with nothing to do.
        const double idle = stallOf([] {}, [] { return false; }, 1000);

        QElapsedTimer t;
        double ms = -1;
        const double play = stallOf([&] {
            t.start();
            player.start(PreviewCommand(AccessToken(), clip, 0));
        }, [&] {
            if (player.isEmbedded() && showsPicture(&panel)) {
                ms = t.nsecsElapsed() / 1e6;
                return true;
            }
            return false;
        }, 500);
        const double seek = stallOf([&] {
            player.forget();
            player.start(PreviewCommand(AccessToken(), clip, 2));
        }, [&] { return player.isEmbedded(); }, 500);
        const double stop = stallOf([&] { player.close(); }, [&] { return !player.isRunning(); }, 300);
        if (m < 0 || ms < 0) {
            std::fprintf(stderr, "run %d: no first frame (mpv %.0f ms, panel %.0f ms)\n", i + 1, m, ms);
            return 1;
        }
        viaMpv << m;
        firstFrame << ms;
        playStall << play;
        seekStall << seek;
        stopStall << stop;
        idleStall << idle;
        std::printf("run %d: first frame: mpv %.0f ms, Play in the panel %.0f ms; longest stall: Play %.0f ms, "
                    "seek %.0f ms, Stop %.0f ms, doing nothing %.0f ms; load %s\n",
                    i + 1, m, ms, play, seek, stop, idle, loadAverage().constData());
        std::fflush(stdout);
    }
    const double mm = median(viaMpv), pm = median(firstFrame);
    std::printf("median first frame: mpv %.0f ms, Play in the panel %.0f ms, ratio %.2f (goal <= 1.1 at low load)\n",
                mm, pm, pm / mm);
    std::printf("median longest stall: Play %.0f ms, seek %.0f ms, Stop %.0f ms (goal < 50 ms); doing nothing %.0f ms\n",
                median(playStall), median(seekStall), median(stopStall), median(idleStall));
    std::fflush(stdout);

    // The screenshots: three rounds of Play, a seek and Stop.
    const QRect onScreen(panel.mapToGlobal(QPoint(0, 0)) * panel.devicePixelRatioF(), panel.size() * panel.devicePixelRatioF());
    ScreenSeries series(onScreen);
    if (!series.start()) {
        std::fprintf(stderr, "the screen could not be taken\n");
        return 1;
    }
    for (int i = 0; i < 3; ++i) {
        player.start(PreviewCommand(AccessToken(), clip, 0));
        waitUntil([&] { return player.isEmbedded(); }, 5000);
        waitUntil([] { return false; }, 1000);
        player.forget();
        player.start(PreviewCommand(AccessToken(), clip, 2));
        waitUntil([&] { return player.isEmbedded(); }, 5000);
        waitUntil([] { return false; }, 1000);
        player.close();
        waitUntil([&] { return !player.isRunning(); }, 2000);
        waitUntil([] { return false; }, 300);
    }
    series.stop();
    std::printf("screenshots every 20 ms: %d taken, %d with the picture in the panel, %d with anything changed outside "
                "the panel%s\n",
                series.shots, series.picture, series.outside,
                series.outside ? qPrintable(QStringLiteral(" (first at %1,%2 %3x%4)")
                                                .arg(series.firstChange.x())
                                                .arg(series.firstChange.y())
                                                .arg(series.firstChange.width())
                                                .arg(series.firstChange.height()))
                               : "");
    return series.outside == 0 ? 0 : 1;
}
