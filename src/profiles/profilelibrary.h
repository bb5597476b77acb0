#pragma once

#include "profiles/combostate.h"

#include <QString>

#include <array>
#include <cstddef>

// A profile's library file: the state of the settings dialog's eight combo boxes, one record each,
// in a fixed order and with no header of its own.

// The eight combo boxes, in the order of their records.
enum class LibraryCombo {
    Vresolution,
    VframeRate,
    VBitRate,
    Vencoder,
    Aencoder,
    AChannel,
    AsampleRate,
    ABitRate,
};
inline constexpr int LibraryComboCount = 8;

// The control name a record carries: "VresolutionCombox", "VframeRateCombox" …
QString LibraryComboName(LibraryCombo combo);

struct ProfileLibrary
{
    std::array<ComboState, LibraryComboCount> combos;

    ComboState &operator[](LibraryCombo combo) { return combos[std::size_t(combo)]; }
    const ComboState &operator[](LibraryCombo combo) const { return combos[std::size_t(combo)]; }

    friend bool operator==(const ProfileLibrary &, const ProfileLibrary &) = default;
};

// A library file larger than this is not one (eight combo boxes' lists are a few kilobytes).
inline constexpr qint64 LibraryFileMaxBytes = 1 << 20;

// Reads the library file at `path` into `library`, record by record, as loading the combo boxes one
// after another does: a record read whole replaces its entry even when a later one fails. On a
// failure `error` gets the message to show: 'Cannot open file "<path>". <reason>' when the file
// cannot be opened, "Stream read error" when it ends before its eighth record, "Invalid stream
// format" when it is not a library file (a foreign record, a record of another combo box, bytes
// after the eighth record).
bool LoadProfileLibrary(const QString &path, ProfileLibrary &library, QString *error = nullptr);

// Writes the eight records into `path`, creating the file or replacing it whole; a failed write
// leaves an existing file as it was. On failure `error` gets 'Cannot create file "<path>". <reason>'.
bool SaveProfileLibrary(const QString &path, const ProfileLibrary &library, QString *error = nullptr);
