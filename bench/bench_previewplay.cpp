// The preview as the window drives it: from Play to the first frame showing in the panel, and
// the main thread's longest stall while Play, a seek and Stop run. A 5 ms timer measures the
// stalls: any gap between its ticks beyond 5 ms is time the window could not answer.
// Usage: bench_previewplay RUNS CLIP   (on an X server with a window manager; the program's
// folder is the build's bin folder)

#include "base/paths.h"
#include "base/toolsettings.h"
#include "preview/previewcommand.h"
#include "preview/previewplayer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>

namespace {

qint64 longestGap = 0;

void waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Whether the panel shows anything but black.
bool showsPicture(QWidget *panel)
{
    // Grabbed through the top-level window, which shows its children's pictures as well.
    const QRect r = panel->geometry();
    const QImage image =
        panel->screen()->grabWindow(panel->window()->winId(), r.x(), r.y(), r.width(), r.height()).toImage();
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            if (qGray(image.pixel(x, y)) > 40)
                return true;
    return false;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNS CLIP\n", argv[0]);
        return 2;
    }
    const int runs = atoi(argv[1]);
    const QString clip = QString::fromLocal8Bit(argv[2]);
    AppPaths paths;
    paths.InstallDir = QStringLiteral(CLIPWRIGHT_BIN_DIR);
    SetPaths(paths);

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
    PreviewPlayer player(&panel, QRect(-5, -33, 272, 232));

    QElapsedTimer beat;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, beat.restart() - 5);
    });

    QList<double> firstFrame, stalls;
    for (int i = 0; i < runs; ++i) {
        waitUntil([] { return false; }, 300);
        longestGap = 0;
        beat.start();
        ticker.start();
        QElapsedTimer t;
        t.start();
        player.start(PreviewCommand(AccessToken(), clip, 0));
        waitUntil([&] { return player.isEmbedded() && showsPicture(&panel); }, 5000);
        const double ms = t.elapsed();
        waitUntil([] { return false; }, 500);
        player.forget();
        player.start(PreviewCommand(AccessToken(), clip, 2)); // a seek
        waitUntil([&] { return player.isEmbedded(); }, 5000);
        waitUntil([] { return false; }, 500);
        player.close(); // Stop
        waitUntil([&] { return !player.isRunning(); }, 3000);
        ticker.stop();
        firstFrame << ms;
        stalls << double(longestGap);
        std::printf("run %d: Play to first frame in the panel %.0f ms, longest stall %lld ms\n", i + 1, ms,
                    static_cast<long long>(longestGap));
    }
    std::printf("median: Play to first frame %.0f ms, longest stall %.0f ms\n", median(firstFrame), median(stalls));
    return 0;
}
