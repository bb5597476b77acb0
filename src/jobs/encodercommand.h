#pragma once

#include "base/toolcommand.h"
#include "jobs/startrecord.h"

#include <QString>
#include <functional>
#include <stdexcept>

// Raised when an existing output file leaves no free "-1" name within the 255 characters an
// output path may have. Like a conversion error it ends the handler that asked; the caller
// should mark the job failed rather than let the encoder overwrite the file.
class EOutputNameError : public std::runtime_error
{
public:
    explicit EOutputNameError(const QString &path);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Told the new file name (the path less its folder) each time a clash renames the output, so
// the row's "Destination" cell can follow.
using DestinationRenamer = std::function<void(const QString &newName)>;

// The encoder command line that converts one job. It may rewrite the job's VideoSize (when it
// names no size) and OutputFile (when that file exists already: "-1" goes before the
// extension, 10 ms apart, until the name is free). text() is the command line as the log shows
// it; arguments() starts the same conversion without a shell: each option and each value is one
// argument, an empty value is an explicit empty argument, and a path is one argument however
// it is spelt. The text's "-y" is not passed: the encoder never replaces a file that turned up
// at the output's name after the job started. A name `reserved` names (a file another running
// job writes) counts as taken like an existing file.
ToolCommand BuildEncoderCommand(TStartRecord &job, const QString &accessWord,
                                const DestinationRenamer &renameDestination = {},
                                const std::function<bool(const QString &path)> &reserved = {});
