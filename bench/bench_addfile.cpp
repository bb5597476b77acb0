// Adding 50 short files (the probe through the encoder tool and the record) against a bare ffprobe
// of the same files; and 100 000 progress lines appended to the log window.
#include "base/paths.h"
#include "jobs/addfile.h"
#include "ui/logwindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtWidgets/QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    AppPaths paths;
    paths.InstallDir = QStringLiteral(CLIPWRIGHT_BIN_DIR);
    paths.HomeDir = dir.path();
    paths.UserDataDir = dir.path();
    SetPaths(paths);

    const QString clip = dir.filePath("clip.mp4");
    QProcess::execute("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc2=size=640x480:rate=25:duration=2", "-f", "lavfi", "-i",
                                 "sine=duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                 "yuv420p", "-c:a", "aac", "-shortest", clip});
    QStringList files;
    for (int i = 0; i < 50; ++i) {
        const QString f = dir.filePath(QStringLiteral("file%1.mp4").arg(i));
        QFile::copy(clip, f);
        files << f;
    }

    QElapsedTimer t;
    t.start();
    AddChoices choices;
    choices.profileName = QStringLiteral("iPhone MPEG-4 480x320 (*.mp4)");
    choices.destination = dir.path();
    for (const QString &f : files) {
        if (AddFile(f, choices).kind != AddOutcome::Added) {
            std::printf("%s was not added\n", qPrintable(f));
            return 1;
        }
    }
    const double addMs = t.elapsed() / 50.0;

    t.restart();
    for (const QString &f : files) {
        QProcess p;
        p.start("ffprobe", {f});
        p.waitForFinished(-1);
        p.readAll();
    }
    const double probeMs = t.elapsed() / 50.0;
    std::printf("add: %.1f ms per file, bare ffprobe: %.1f ms per file, ratio %.2f (target <= 2)\n", addMs,
                probeMs, addMs / probeMs);

    TlogFrm log;
    const QString line = QStringLiteral("frame=  120 fps= 60 time=4.80 bitrate= 512.3kbits/s\r");
    auto timeThousand = [&] {
        QElapsedTimer c;
        c.start();
        for (int i = 0; i < 1000; ++i)
            log.append(line, true);
        return c.nsecsElapsed() / 1e6;
    };
    const double first = timeThousand();
    for (int i = 0; i < 98; ++i)
        timeThousand();
    const double last = timeThousand();
    std::printf("log: first 1000 appends %.1f ms, last 1000 (of 100 000) %.1f ms, ratio %.2f (target <= 1.5)\n",
                first, last, last / first);
    return 0;
}
