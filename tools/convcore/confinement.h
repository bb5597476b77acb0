#pragma once

#include "sandbox.h"

#include <QString>

#include <sys/stat.h>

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

// A probe reads its input through the descriptor it was handed, so it needs no right to any
// file of the user's: it may read the system's files and write the facts cache, no more, and
// open no socket and start no program.

// Confines this process so (after loading ffmpeg's libraries, before reading the input). False,
// with the reason, only when the sandbox was required and could not be applied.
bool confineProbe(QString *reason);

using ProbeFunction = int (*)(const QString &input, int inputFd, const struct stat &inputStat);

// For the probe worker: `probe` runs in a child confined as above, started at the first call and
// kept for the next ones (so each file costs what it did unconfined); this process, which opens
// the files by name, never parses one. The file's descriptor is handed to the child, the child's
// lines come back into the capture sink (Protocol::captureInto) and its exit code is returned.
// A child that dies without an answer (a crash, its watchdog) ends this process the same way,
// as the probe would have done unconfined; a termination signal for this process ends the
// child and then calls `endBySignal`. Without a sandbox, `probe` runs here.
int probeInChild(const QString &input, int inputFd, ProbeFunction probe, void (*endBySignal)(int));

} // namespace Confinement
