// SPDX-License-Identifier: GPL-3.0-or-later
// Writes a profile library file from its readable source, with the program's own writer.
//
//   librarywriter source.ini output.lib
//
// The source holds one section per combo box of the settings dialog, named as the combo box
// ("VresolutionCombox" …), each with the keys Items (the texts, separated by "|"), Text (the
// text shown; the item of that text is selected, none when the list lacks it) and Enabled
// ("T" or "F"). Every one of the eight sections must be there and no other.
//
// Exits with a message and a non-zero code on any fault, so a broken source fails the build.
#include "base/inifile.h"
#include "profiles/profilelibrary.h"

#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace Qt::Literals::StringLiterals;

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "librarywriter: %s\n", qPrintable(message));
    std::exit(1);
}

constexpr int ValueLimit = 8192;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        fail(u"usage: librarywriter source.ini output.lib"_s);
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    if (!QFileInfo(source).isFile())
        fail(u"cannot read %1"_s.arg(source));
    const IniFile ini(source);

    QSet<QString> expected;
    for (int i = 0; i < LibraryComboCount; ++i)
        expected.insert(LibraryComboName(LibraryCombo(i)).toLower());
    for (const QString &section : ini.sectionNames()) {
        if (!expected.contains(section.toLower()))
            fail(u"%1: unknown section [%2]"_s.arg(source, section));
    }

    const QString missing = u"\n"_s; // no value read from the file can hold a line break
    ProfileLibrary library;
    for (int i = 0; i < LibraryComboCount; ++i) {
        const QString section = LibraryComboName(LibraryCombo(i));
        const auto value = [&](const QString &key) {
            const QString v = ini.readString(section, key, missing, ValueLimit);
            if (v == missing)
                fail(u"%1: [%2] has no %3"_s.arg(source, section, key));
            return v;
        };
        ComboState &combo = library.combos[std::size_t(i)];
        for (const QString &item : value(u"Items"_s).split(u'|'))
            combo.items.append(item.trimmed());
        combo.text = value(u"Text"_s);
        combo.itemIndex = int(combo.items.indexOf(combo.text));
        const QString enabled = value(u"Enabled"_s);
        if (enabled != "T"_L1 && enabled != "F"_L1)
            fail(u"%1: [%2] Enabled must be T or F, not '%3'"_s.arg(source, section, enabled));
        combo.enabled = enabled == "T"_L1;
    }

    QString error;
    if (!SaveProfileLibrary(output, library, &error))
        fail(error);
    // What the program will read must be what the source says.
    ProfileLibrary check;
    if (!LoadProfileLibrary(output, check, &error) || !(check == library))
        fail(u"%1 does not read back: %2"_s.arg(output, error));
    return 0;
}
