// SPDX-License-Identifier: GPL-3.0-or-later
// Adding 500 short files to the real main window (probes through the encoder tool, rows and
// records) against a bare ffprobe of the same files one after another, with the main thread's
// longest stall meanwhile; the start-up of the window with a 100 000-line destination history;
// and the log window: appends as the log grows, and its memory after 100 000 lines; bad files in
// the middle of good ones ("hostile").
#include "base/paths.h"
#include "jobs/addqueue.h"
#include "jobs/joblist.h"
#include "ui/logwindow.h"
#include "ui/mainwindow.h"
#include "widgets/messages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <cstdio>
#include <memory>

namespace {

long rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

bool setUpHome(const QString &home)
{
    QDir().mkpath(home);
    return SetUpPaths(QStringLiteral(CLIPWRIGHT_BIN_DIR), home, [](const QString &t) {
        std::printf("folder chain: %s\n", qPrintable(t));
    });
}

void benchAdding(const QTemporaryDir &dir, int count)
{
    const QString clip = dir.filePath("clip.mp4");
    QProcess::execute("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc2=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                                 "sine=duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                 "yuv420p", "-c:a", "aac", "-shortest", clip});
    QDir().mkpath(dir.filePath("in"));
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString f = dir.filePath(QStringLiteral("in/file%1.mp4").arg(i, 3, 10, QLatin1Char('0')));
        QFile::copy(clip, f);
        files << f;
    }

    if (!setUpHome(dir.filePath("home")))
        return;
    TlogFrm log;
    TForm1 form(&log);
    form.show();
    QDir().mkpath(dir.filePath("out"));
    form.pathdir->setText(dir.filePath("out"));
    QCoreApplication::processEvents();

    // The main thread's longest gap between two ticks of a 10 ms timer while the files are added.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestStall = qMax(longestStall, sinceTick.restart());
    });

    QElapsedTimer t;
    t.start();
    sinceTick.start();
    ticker.start();
    form.AddFiles(files);
    while (form.addingFiles())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ticker.stop();
    const qint64 addMs = t.elapsed();
    if (form.jobs()->rowCount() != count) {
        std::printf("only %d of %d files were added\n", form.jobs()->rowCount(), count);
        return;
    }

    t.restart();
    for (const QString &f : files) {
        QProcess p;
        p.start("ffprobe", {f});
        p.waitForFinished(-1);
        p.readAll();
    }
    const qint64 probeMs = t.elapsed();
    std::printf("adding %d files: %lld ms (%d probe workers at most); ffprobe one after another: %lld ms; "
                "ratio %.2f (goal <= 0.25)\n",
                count, addMs, AddQueue::DefaultProbeCount(), probeMs, double(addMs) / double(probeMs));
    std::printf("main thread's longest stall while adding: %lld ms (goal < 50)\n", longestStall);
}

// Bad files in the middle of 100 good ones: every good one is added, each bad one refused with
// its reason. (A file that crashes or hangs its checker is the add tests' business: real media
// that does so is not to be had.)
void benchHostile(const QTemporaryDir &dir)
{
    const QString clip = dir.filePath("clip.mp4");
    if (!QFileInfo::exists(clip))
        QProcess::execute("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=320x240:rate=25:duration=2", "-c:v", "libx264",
                                     "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip});
    QDir().mkpath(dir.filePath("hostile"));
    QFile in(clip);
    in.open(QIODevice::ReadOnly);
    const QByteArray media = in.readAll();
    const QList<QPair<QString, QByteArray>> bad{
        {"truncated.mp4", media.left(media.size() / 20)},
        {"playlist.m3u8", "#EXTM3U\n#EXTINF:2,\n" + clip.toUtf8() + "\n"},
        {"text.mp4", "not a video\n"},
        {"empty.mp4", {}},
    };
    QStringList files;
    QStringList badFiles;
    for (int i = 0; i < 100; ++i) {
        if (i % 25 == 12) {
            const auto &b = bad.at(i / 25);
            QFile f(dir.filePath("hostile/" + b.first));
            f.open(QIODevice::WriteOnly);
            f.write(b.second);
            files << f.fileName();
            badFiles << f.fileName();
        }
        const QString f = dir.filePath(QStringLiteral("hostile/good%1.mp4").arg(i, 3, 10, QLatin1Char('0')));
        QFile::copy(clip, f);
        files << f;
    }
    if (!setUpHome(dir.filePath("home-hostile")))
        return;
    TlogFrm log;
    TForm1 form(&log);
    QDir().mkpath(dir.filePath("out-hostile"));
    form.pathdir->setText(dir.filePath("out-hostile"));
    QStringList refused;
    Messages::SetHandler([&](Messages::Kind, const QString &text, const QString &reason) {
        refused << text + " " + reason;
        return QMessageBox::Ok;
    });
    QElapsedTimer t;
    t.start();
    form.AddFiles(files);
    while (form.addingFiles())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("hostile set: %d of 100 good files added, %lld ms; %lld of %lld bad files refused:\n",
                form.jobs()->rowCount(), t.elapsed(), qsizetype(refused.size()), badFiles.size());
    for (const QString &r : refused)
        std::printf("  %s\n", qPrintable(r));
}

void benchStartup(const QTemporaryDir &dir, int lines)
{
    const QString home = dir.filePath("home-history");
    if (!setUpHome(home))
        return;
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("/media/store/Projects %1/Clips/%2\r\n").arg(i % 977).arg(i).toUtf8();
    QFile f(Paths().DestinationHistoryFile);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();

    QElapsedTimer t;
    t.start();
    TlogFrm log;
    TForm1 form(&log);
    form.show();
    QCoreApplication::processEvents();
    const qint64 ms = t.elapsed();
    std::printf("start-up with a %d-line history: %lld ms to the window (goal < 1000); %lld entries\n",
                lines, ms, qint64(form.destinationHistory().entries().size()));
}

void benchLog()
{
    const QString line = QStringLiteral("frame=  120 fps= 60 q=28.0 size=     256kB time=4.80 bitrate= 512.3kbits/s speed=2.01x\r");
    auto log = std::make_unique<TlogFrm>();
    log->show();
    QCoreApplication::processEvents();
    const long before = rssKiB();
    auto timeThousand = [&] {
        QElapsedTimer c;
        c.start();
        // Ten lines a progress tick, with the window's events handled between ticks as in a run.
        for (int i = 0; i < 1000; ++i) {
            log->append(line, true);
            if (i % 10 == 9)
                QCoreApplication::processEvents();
        }
        return c.nsecsElapsed() / 1e6;
    };
    const double first = timeThousand();
    for (int i = 0; i < 98; ++i)
        timeThousand();
    const double last = timeThousand();
    QCoreApplication::processEvents();
    const long after = rssKiB();
    std::printf("log: first 1000 appends %.1f ms, last 1000 (of 100 000) %.1f ms, ratio %.2f (goal <= 1.5)\n",
                first, last, last / first);
    std::printf("log: RSS grew by %ld KiB for 100 000 lines of %lld characters: %.0f bytes a line (goal < 300)\n",
                after - before, qint64(line.size()), (after - before) * 1024.0 / 100000.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Nothing may stop the run for a person to answer.
    Messages::SetHandler([](Messages::Kind, const QString &text, const QString &) {
        std::printf("message: %s\n", qPrintable(text));
        return QMessageBox::Ok;
    });
    const QStringList args = app.arguments();
    const bool all = args.size() < 2;
    QTemporaryDir dir;
    if (all || args.contains("log"))
        benchLog();
    if (all || args.contains("startup"))
        benchStartup(dir, 100000);
    if (all || args.contains("add")) {
        // "add N" adds N files instead of 500.
        const int at = int(args.indexOf("add"));
        const int count = at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 500;
        benchAdding(dir, count > 0 ? count : 500);
    }
    if (all || args.contains("hostile"))
        benchHostile(dir);
    return 0;
}
