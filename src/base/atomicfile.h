#pragma once

#include <QByteArray>
#include <QString>

// Replaces `path` with `bytes` in one step: the old file stays whole when the write fails or the
// program is killed midway. Returns false when nothing was replaced.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes);
