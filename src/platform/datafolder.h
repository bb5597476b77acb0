#pragma once

#include "platform/privatefolder.h"

// A folder of the account's own below its data folder (XDG_DATA_HOME or ~/.local/share),
// "clipwright/<name>", made with mode 0700 and checked as the other private folders are. Unlike
// the cache and the runtime folder, nothing clears it behind the program's back, and it
// survives a restart of the machine.
PrivateFolder PrivateDataFolder(const QString &name);
