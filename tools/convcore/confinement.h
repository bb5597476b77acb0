#pragma once

#include "sandbox.h"

#include <QString>

#include <functional>

// convcore's use of the sandbox (tools/sandbox): what ffmpeg and the probe may reach.
namespace Confinement {

// What a conversion's or snapshot's ffmpeg may do: run itself, read the system's libraries and
// data and the one input file, and write the one nameless output file. Nothing else: no other
// file of the user's, not even beside the input or in the output folder, no socket at all (not
// even a local one: the session's message bus and other local servers would take orders from
// it), no second program.
Sandbox::Policy forFfmpeg(const QString &ffmpeg, int inputFd, int outputFd);

// Whether work may go ahead: false, with the reason, only when CLIPWRIGHT_SANDBOX=required and
// the kernel lacks a part of it.
bool allowedToRun(QString *reason);

// The sentence the log gets when the sandbox is not all there, once per login session (a mark
// in the private runtime folder remembers it was said); empty otherwise.
QString noteOnce();

// Runs `work` (a probe of the open file `inputFd`, which prints its own lines) in a child process
// confined to reading that file and the system's files and to writing the facts cache: the
// parent, which holds the names and the rest of the user's access, never parses the file. The
// child's lines reach the console, or the capture sink when one is set, as if the work had run
// here; its exit code is the result. A child that dies without an answer (a crash, its
// watchdog) ends this process the same way, as the work would have done unconfined; a
// termination signal for this process ends the child and then calls `endBySignal`. Without a
// sandbox, the work runs here.
int probeConfined(int inputFd, const std::function<int()> &work, void (*endBySignal)(int));

} // namespace Confinement
