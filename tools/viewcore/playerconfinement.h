#pragma once

#include <QString>

// viewcore's use of the sandbox (tools/sandbox): libmpv parses the stranger's file in this
// process, so the whole player is confined, once the X connection is open and before libmpv
// starts its threads. Returns false, with the reason, only when the sandbox was required
// (CLIPWRIGHT_SANDBOX=required) and could not be applied; `note` gets a sentence for the log
// when it is missing or left off here.
bool ConfinePlayer(const QString &file, QString *note, QString *error);
