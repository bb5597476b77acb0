#pragma once

#include <QByteArray>
#include <QString>

// Gives a file a new name in one step, never over another file: when `to` is taken (by a file,
// a folder or a dangling link) nothing changes. Readers see the file under the old name or the
// new one, never under both or neither for longer than the two links of a fallback last. False
// with the system's reason in `error` when the file was not moved.
bool MoveFileNoReplace(const QString &from, const QString &to, QString *error = nullptr);

// Which file a path names now (device, inode and its generation, size and last change), so that
// a file put in another's place under the same name is told apart, also when it got the freed
// inode; empty when the path names no regular file (a symbolic link included).
QByteArray FileIdentity(const QString &path);
// The same for an open file, named or not: what FileIdentity says of it once it has a name.
QByteArray FileIdentityOfOpenFile(int fd);

// What stands at a path, of any kind (a file, a folder, a link): its FileIdentity for a regular
// file, else its kind, device, inode and last change; empty when nothing is there. A question
// about a path takes this, so that its answer is applied to that very entry only.
QByteArray EntryIdentity(const QString &path);
