#pragma once

#include <QStringList>

// `convcore --sandbox-check`: applies exactly the sandbox a conversion's ffmpeg gets (the same
// policy, applied the same way between fork and exec) around a scratch input and output, but
// starts convcore itself in ffmpeg's place, which then tries what a hostile decoder would and
// prints one line for each: "refused" or "allowed". Ends with 0 when every attempt was refused
// and the input and output stayed usable, 1 otherwise. Nothing leaves the machine: a connection
// to a public address is tried only when the sandbox is seen to refuse every connection first.
int runSandboxCheck();

// The attempts, run inside the sandbox: args are the scratch folder, the port of a listener on
// 127.0.0.1, and the descriptors of the input and the output.
int runSandboxAttempts(const QStringList &args);
