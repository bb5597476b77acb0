// SPDX-License-Identifier: GPL-3.0-or-later
// viewcore: Clipwright's player tool. `viewcore <word> -ss N -x W -y H "file"` plays the file
// from second N in a top-level window titled "Preview" of W x H pixels, through libmpv. The key
// P pauses and resumes, Q quits, and the end of the file ends it. Exit codes: 0 played or quit,
// 1 could not play, 2 access refused, 128 + n ended by signal n.
//
// Its standard output carries one line, "window 0x<id>", once the window exists: the program
// that started it takes exactly that window. Everything else goes to standard error.

#include "player.h"
#include "request.h"
#include "toolsettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kFailed = 1;
constexpr int kAccessRefused = 2;

int signalPipe[2] = {-1, -1};

void complain(const QString &text)
{
    std::fprintf(stderr, "viewcore: %s\n", text.toUtf8().constData());
}

void onSignal(int sig)
{
    const char byte = char(sig);
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
}

// A polite end (SIGTERM, Ctrl+C, a closed terminal) goes through the event loop, so libmpv
// shuts down its outputs; the program itself ends players with SIGKILL.
bool catchEndingSignals()
{
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The player must never outlive the program that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Standard output is kept for the window's line alone: whatever a library prints there goes
    // to standard error instead, so no other text can pass for that line.
    const int windowLineFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (windowLineFd >= 0)
        dup2(STDERR_FILENO, STDOUT_FILENO);

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QFile::decodeName(argv[i]);

    const ToolSettings settings = ToolSettings::load();
    const QString refusal = accessRefusal(settings, args, QStringLiteral("viewcore"));
    if (!refusal.isEmpty()) {
        complain(refusal);
        return kAccessRefused;
    }
    const ParsedRequest parsed = parsePlayRequest(args.mid(1));
    if (!parsed.ok()) {
        complain(parsed.error + QStringLiteral(" (usage: viewcore <word> -ss <seconds> -x <width> -y <height> <file>)"));
        return kFailed;
    }
    if (const QString reason = unplayableFileReason(parsed.request.file); !reason.isEmpty()) {
        complain(QStringLiteral("cannot play: %1").arg(reason));
        return kFailed;
    }

    QCoreApplication app(argc, argv);
    // libmpv reads numbers in the C locale; the application object has just set the user's.
    std::setlocale(LC_NUMERIC, "C");

    Player player(parsed.request, windowLineFd);
    if (catchEndingSignals()) {
        auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&player] {
            char byte = 0;
            if (read(signalPipe[0], &byte, 1) == 1)
                player.stopBySignal(byte);
        });
    }
    QString error;
    if (!player.start(&error)) {
        complain(error);
        return kFailed;
    }
    return app.exec();
}
