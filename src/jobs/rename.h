#pragma once

#include <QString>
#include <functional>

// Output names: how a typed name becomes a job's output file name, and how a name is freed from
// clashes with files already in the folder, always within the length an output path may have.

// The typed name completed for a job: a text that is empty or begins with a blank becomes the
// source's name without its extension; then the extension (from the last dot) is forced to
// `ext`, letter case counting ("holiday.MP4" with ".mp4" gives "holiday.mp4").
QString CompleteOutputName(const QString &typed, const QString &sourceName, const QString &ext);

// True when the name could not stand in a folder: it holds a folder separator.
bool NameHoldsSeparator(const QString &name);

// `stem` + `marks` + `tail` with the stem shortened just enough that `folder`/name keeps within
// the 255 characters of an output path; the folder, the marks and the tail are never cut.
// Empty when not even one character of the stem fits.
QString FitOutputName(const QString &folder, const QString &stem, const QString &marks, const QString &tail);

// `name` (ending in `ext`) fitted to `folder` the same way, without any marks.
QString FitNameToFolder(const QString &folder, const QString &name, const QString &ext);

// What to do with a file that stands where the output would go.
enum class ClashChoice {
    Replace, // delete the existing file and take the name
    NewName, // put "(new)" in front of the extension and try again
    Keep,    // the file is the one this name is for already: take the name, delete nothing
    Abandon, // the name is no longer wanted (what it was for changed while the question was open)
};

// Frees `name` (which ends in `ext`, or has no extension when `ext` is empty) from existing
// files in `folder`. For every candidate that exists, `choose` decides; it may wait (a question).
// Replace deletes that file and ends the search, but only when the file at the name is still the
// one `choose` was asked about: anything else there now is looked at (and asked about) anew, and
// a name that has come free meanwhile is simply taken. Keep ends the search leaving the file,
// NewName adds "(new)" in front of the extension and tries again 10 ms later, Abandon ends the
// search with no name and `*abandoned` set. A candidate that `reserved` names (a file a running
// job will write) is taken as surely as an existing one, without a question. The stem is
// shortened as needed to keep the path within 255 characters. Returns the name, or an empty text
// when the folder leaves no room for one.
QString ResolveNameClash(const QString &folder, const QString &name, const QString &ext,
                         const std::function<ClashChoice(const QString &existingPath)> &choose,
                         const std::function<bool(const QString &path)> &reserved = {}, bool *abandoned = nullptr);

// The folder part of a path with its trailing separator ("/out/a.mp4" gives "/out/"); empty
// for a path without a folder.
QString FolderOfPath(const QString &path);
// The file name part of a path.
QString NameOfPath(const QString &path);
