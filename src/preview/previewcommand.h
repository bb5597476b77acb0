#pragma once

#include "base/toolcommand.h"

// The player's command: "viewcore <word>  -ss  N -x 320 -y 240  "<source>"". The trim
// dialog's player carries one blank after the closing quote (`trailingBlank`).
ToolCommand PreviewCommand(const QString &accessWord, const QString &source, int second, bool trailingBlank = false);

// The encoder's snapshot command: one frame at `second` of `source` written as a BMP to `output`.
ToolCommand SnapshotCommand(const QString &accessWord, const QString &source, int second, const QString &output);

// Where the snapshot of `source` at `second` goes: the folder, the source's file name with its
// extension, "-", the second, ".bmp". A folder without a trailing separator gets one.
QString SnapshotFileName(const QString &folder, const QString &source, int second);
