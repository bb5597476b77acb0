#pragma once

#include <QString>

// A folder that only this account can reach: the single-instance lock and socket and the
// probe's scratch output live there, never under a fixed name in a folder others can write.
struct PrivateFolder
{
    QString path;    // empty when no such folder could be had
    QString problem; // why not, for the user
};

// The runtime folder (XDG_RUNTIME_DIR) when it is set and sound: a real folder (not a symbolic
// link) owned by this account that no one else may enter, with no folder on the way to it that
// another account could change (see IsPrivateFolder). Otherwise a folder of the account's own
// below its cache folder (XDG_CACHE_HOME or ~/.cache), "clipwright/runtime-<host>", made with
// mode 0700 and checked the same way. The path given back is the one the kernel resolved (no
// symbolic links in it). Nothing is cached: the environment is read on each call.
PrivateFolder PrivateRuntimeFolder();

// The same choice made from given inputs (for tests): `runtimeDir` as XDG_RUNTIME_DIR would give
// it, `cacheDir` as the cache folder.
PrivateFolder PrivateRuntimeFolder(const QString &runtimeDir, const QString &cacheDir);

// A folder of the account's own below its cache folder (XDG_CACHE_HOME or ~/.cache),
// "clipwright/<name>", made with mode 0700 and checked as above. The overload takes the cache
// folder as given (for tests).
PrivateFolder PrivateCacheFolder(const QString &name);
PrivateFolder PrivateCacheFolder(const QString &cacheDir, const QString &name);

// Whether `path` is a folder (not a symbolic link) owned by this account with no access for
// group or others, and every folder on the way to it, from the root down, is owned by this
// account or by root and writable by no one else (or sticky, as /tmp is): no other account can
// then swap what lies below. `why` says what is wrong otherwise.
bool IsPrivateFolder(const QString &path, QString *why = nullptr);
