// SPDX-License-Identifier: GPL-3.0-or-later
// Three 20-second 1280x720 clips converted by the conversion run, against the same three encoder
// commands run back to back; and the longest stall of the main thread while the run converts.
#include "base/paths.h"
#include "base/toolsettings.h"
#include "jobs/conversionrun.h"
#include "jobs/encodercommand.h"
#include "jobs/joblist.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

// Builds one Ready job for a 20-second 1280x720 source converted to 480*320 mpeg4 in ".mp4". The
// run's rows and the direct commands both come from it, so both sides encode the same thing.
static JobList::Row makeRow(const QString &source, const QString &output)
{
    JobList::Row row;
    row.record = std::make_shared<TStartRecord>();
    TStartRecord &r = *row.record;
    r.SourceFile = source;
    // Both lengths match the 20-second clip that main makes with ffmpeg.
    r.Duration = r.ClipLength = QStringLiteral("00:00:20");
    r.SourceWidth = 1280;
    r.SourceHeight = 720;
    r.VideoSize = QStringLiteral("480*320");
    r.VideoCodec = QStringLiteral("mpeg4");
    r.AudioCodec = QStringLiteral("libfaac");
    r.OutputExt = QStringLiteral(".mp4");
    r.OutputFile = output;
    // After the run, each row's status cell must read Done, or the benchmark stops.
    row.cells[JobList::StatusColumn] = JobStatus::Ready;
    return row;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AppPaths paths;
    // The build's bin folder, from which convcore is started directly.
    paths.InstallDir = QStringLiteral(CLIPWRIGHT_BIN_DIR);
    SetPaths(paths);

    QTemporaryDir dir;
    const QString clip = dir.filePath("clip720.mp4");
    QProcess::execute("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc2=size=1280x720:rate=25:duration=20", "-f", "lavfi", "-i",
                                 "sine=frequency=440:duration=20", "-c:v", "libx264", "-preset", "ultrafast",
                                 "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip});
    // The first argument gives the number of rounds; without one, two rounds run.
    const int rounds = argc > 1 ? QString(argv[1]).toInt() : 2;
    double runTotal = 0, directTotal = 0;
    qint64 worstStall = 0;

    for (int round = 0; round < rounds; ++round) {
        // Through the run.
        JobList jobs;
        for (int i = 0; i < 3; ++i)
            jobs.append(makeRow(clip, dir.filePath(QStringLiteral("run-%1-%2.mp4").arg(round).arg(i))));
        ConversionRun run(&jobs);
        QElapsedTimer stallClock;
        qint64 stall = 0;
        QTimer probe;
        probe.setInterval(5);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // Each tick takes the 5 ms interval off the time since the previous tick. A tick 37 ms
            // after the last one records a 32 ms stall, and an on-time tick records about 0.
            stall = qMax(stall, stallClock.restart() - 5);
        });
        QElapsedTimer wall;
        wall.start();
        stallClock.start();
        probe.start();
        QString log;
        // Collects the run's output, so a failed row can show the end of it.
        QObject::connect(&run, &ConversionRun::output, [&](const QString &t) { log += t; });
        QObject::connect(&run, &ConversionRun::runFinished, &app, &QCoreApplication::quit);
        run.start();
        // Blocks until runFinished quits the loop. The stall timer only ticks inside this loop.
        app.exec();
        const double runSeconds = wall.elapsed() / 1000.0;
        probe.stop();
        for (int i = 0; i < 3; ++i) {
            if (jobs.text(i, JobList::StatusColumn) != JobStatus::Done) {
                // Shows only the last 600 characters of the collected output, then exits with 1.
                std::printf("row %d did not convert:\n%s\n", i, qPrintable(log.right(600)));
                return 1;
            }
        }

        // The same three commands straight from here.
        QElapsedTimer direct;
        direct.start();
        for (int i = 0; i < 3; ++i) {
            // A "direct-" name keeps these outputs apart from the run's files.
            TStartRecord r = *makeRow(clip, dir.filePath(QStringLiteral("direct-%1-%2.mp4").arg(round).arg(i))).record;
            const ToolCommand cmd = BuildEncoderCommand(r, AccessToken());
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(paths.InstallDir + "/convcore", cmd.arguments());
            // No timeout: each command finishes before the next starts, so the three run strictly
            // one after another.
            p.waitForFinished(-1);
        }
        const double directSeconds = direct.elapsed() / 1000.0;
        std::printf("round %d: run %.2f s, back to back %.2f s, ratio %.3f, longest stall %lld ms\n", round + 1,
                    runSeconds, directSeconds, runSeconds / directSeconds, stall);
        runTotal += runSeconds;
        directTotal += directSeconds;
        worstStall = qMax(worstStall, stall);
    }
    // Sums over all rounds before dividing, so longer rounds weigh more. For example, runs of 10.3
    // s and 10.1 s against 10.0 s and 10.0 s give 1.020.
    std::printf("wall-time ratio (run / back to back): %.3f (target <= 1.03)\n", runTotal / directTotal);
    std::printf("longest main-thread stall: %lld ms (target < 50)\n", worstStall);
    return 0;
}
