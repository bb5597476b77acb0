// The preview as the window drives it, next to mpv started directly on the same file, runs
// alternating so both see the same load: from Play to the first frame showing in the panel
// against mpv's start to its first frame, and the main thread's longest stall while Play, a seek
// and Stop run. A 5 ms timer measures the stalls: any gap between its ticks beyond 5 ms is time
// the window could not answer, less the time this benchmark itself spent looking at the screen.
// Usage: bench_previewplay RUNS CLIP MPV-ARGS...   (on an X server with a window manager; the
// program's folder is the build's bin folder)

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

#include <cstdio>
#include <functional>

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
    std::printf("median first frame: mpv %.0f ms, Play in the panel %.0f ms, ratio %.2f (goal <= 1.3, under 500 ms "
                "idle)\n",
                mm, pm, pm / mm);
    std::printf("median longest stall: Play %.0f ms, seek %.0f ms, Stop %.0f ms (goal < 50 ms); doing nothing %.0f ms\n",
                median(playStall), median(seekStall), median(stopStall), median(idleStall));
    return 0;
}
