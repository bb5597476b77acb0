// SPDX-License-Identifier: GPL-3.0-or-later
// From starting a player to its first frame on screen: viewcore against mpv started directly
// with the same settings, runs alternating so both see the same load. The first frame is the
// first look at the player's window (the one whose _NET_WM_PID is the player) that is not
// black. Prints every run and the medians.
// Usage: bench_viewcorestart RUNS CLIP VIEWCORE WORD MPV-ARGS...   (on an X server)

#include "firstframe.h"

#include <QCoreApplication>

#include <cstdio>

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
    FirstFrame firstFrame;
    if (!firstFrame.isOpen()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }

    QList<double> viaViewcore, viaMpv;
    const QStringList viewcoreArgs{word, "-ss", "0", "-x", "320", "-y", "240", clip};
    firstFrame.measure(viewcore, viewcoreArgs); // warm the caches
    firstFrame.measure("mpv", mpvArgs);
    for (int i = 1; i <= runs; ++i) {
        const double m = firstFrame.measure("mpv", mpvArgs);
        const double v = firstFrame.measure(viewcore, viewcoreArgs);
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
    return 0;
}
