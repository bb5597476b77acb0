#pragma once

// How long the encoder tool reads one file for a probe before it answers that the file could
// not be read. The program and the tool both hold to it: the program waits a margin longer
// (AddQueue), so that the tool's own answer is the one that comes.
constexpr int ProbeReadLimitMs = 30000;
