#pragma once

#include "profiles/profilelibrary.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Saving the settings dialog's combo boxes as a user profile: a library file in the user's profile
// folder and a section of the user profile file (both found through Paths()).

// What the save-as sequence asks of the user; the settings dialog answers with its windows.
struct SaveAsPrompts
{
    // Shows the name dialog: the text typed, or nothing when it was cancelled or closed.
    std::function<std::optional<QString>()> askName;
    // A plain message box with OK.
    std::function<void(const QString &message)> showMessage;
    // The replace question, with Yes and No: true for Yes.
    std::function<bool(const QString &question)> askReplace;
};

enum class SaveAsOutcome { NothingSaved, SavedAsNew, Replaced };

struct SaveAsResult
{
    SaveAsOutcome outcome = SaveAsOutcome::NothingSaved;
    QString profileName; // the saved profile's name: the typed name, a blank, the source's tail
    int position = -1;   // its position in the profile list after the save
};

// The messages of the sequence.
QString FactoryNameRefusal();              // "Default profile can't be overwritten, …"
QString ReplaceQuestion(const QString &typed); // "Would you like to replace the existing profile  …"
QString UnsafeNameRefusal();               // a name that would leave its folder or its section
QString LongNameRefusal();                 // a name too long to be read back whole
QString ReservedNameRefusal();             // the name of one of the program's own files there

// A profile name keeps at most this many characters (a job's ProfileName), and its library path
// at most LibraryPathMaxChars (the settings dialog reads `filename` with a limit of 100).
inline constexpr int ProfileNameMaxChars = 100;
inline constexpr int LibraryPathMaxChars = 99;

// The save-as sequence. The source is the profile the settings dialog shows (its name and its
// position in `profileList`, the dialog's profile list); `library` is the state of its eight
// combo boxes. The user is asked for a name until the name can be saved or the name dialog is
// cancelled; an empty name ends the sequence silently. A name whose profile stands among the
// factory profiles is refused; so is a name that could write outside the profile folder, open a
// second section or not be read back whole. When a library file of that name exists the user is
// asked before it is replaced. Then the library file is written, and after it the profile's
// sixteen keys; a failure of either is shown and ends the sequence (a failed library write
// writes no key). A profile saved as new is appended to `profileList` (unless the list holds
// it already); a replaced one keeps its place.
SaveAsResult SaveUserProfile(const QString &sourceName, int sourcePosition, const ProfileLibrary &library,
                             QStringList &profileList, const SaveAsPrompts &prompts);
