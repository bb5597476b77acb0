#pragma once

#include <QString>
#include <QStringList>

// The main window's choices kept from one session to the next: the profile, the two quality
// levels, the destination folder and the folder the Add dialog opens in. The after-done action
// is never kept: a power-off chosen today must not carry over to another day.
// They live in a small INI file of ours in the user's Clipwright folder, replaced atomically.
struct RememberedChoices
{
    QString profile;      // the profile's name as the profile list shows it
    QString videoQuality; // "High", "Normal" or "Low"
    QString audioQuality;
    QString destination;
    QString addFolder;

    bool operator==(const RememberedChoices &) const = default;

    // The file in the user's Clipwright folder.
    static QString fileIn(const QString &userDataDir);
    // What the file holds; a missing file or key leaves that choice empty.
    static RememberedChoices load(const QString &path);
    // Replaces the file in one step; false when it could not be written (the old one stays).
    // A value the file cannot hold as it is (a line break, blanks at either end, a very long
    // path) is left out, so that choice starts afresh rather than as a different one.
    bool save(const QString &path) const;

    // The choices that still stand: a profile no longer among `profiles`, a level not among
    // `levels`, a folder that no longer exists comes back empty, so the window keeps its start
    // state for it.
    RememberedChoices standing(const QStringList &profiles, const QStringList &levels) const;
};
