#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` in one step (a temporary file renamed over it), so a
// failed or interrupted write leaves the old file whole. On failure `error`, when given, gets
// the reason as the system tells it.
bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error = nullptr);
