// SPDX-License-Identifier: GPL-3.0-or-later
// The profile files and the destination history, on any bytes as a file.
// Profiles: every key of every section reads within its limit, a missing key gives its default,
// the output extension a name gives is empty or starts with a dot, and comparing bit rates fails
// only with the conversion error the program shows.
// History: the entries are text, sorted and each there once apart from case, and what is saved
// loads back the same.

#include "fuzzsupport.h"

#include "base/clocktext.h"
#include "base/inifile.h"
#include "profiles/profilestore.h"
#include "ui/destinationhistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QString profiles = ScratchFile(QStringLiteral("userprofile.ini"));
    WriteWhole(profiles, bytes);

    const QStringList sections = IniFile(profiles).sectionNames();
    for (const QString &name : sections.mid(0, 8)) {
        for (const ProfileKey &key : ProfileKeys()) {
            const QString value = ReadProfileValue(profiles, name, key.name, key.defaultValue, ProfileReadLimit);
            FUZZ_CHECK(LeftCharacters(value, ProfileReadLimit - 1) == value);
        }
        FUZZ_CHECK(ReadProfileValue(profiles, name, QStringLiteral("no such key"), QStringLiteral("default"), 100)
                   == QStringLiteral("default"));
        const QString ext = OutputExtOf(name);
        FUZZ_CHECK(ext.isEmpty() || ext.startsWith(QLatin1Char('.')));
        try {
            QualityLevelOf(ReadProfileValue(profiles, name, QStringLiteral("VBRH"), QString(), ProfileReadLimit),
                           ReadProfileValue(profiles, name, QStringLiteral("VBRN"), QString(), ProfileReadLimit));
        } catch (const EConvertError &) {
        }
    }

    // The same bytes as a destination history.
    const QString history = ScratchFile(QStringLiteral("history.txt"));
    QFile::remove(history + QStringLiteral(".bak"));
    WriteWhole(history, bytes);
    DestinationHistory loaded;
    loaded.load(history);
    const QStringList &entries = loaded.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(!entries.at(i).trimmed().isEmpty());
        FUZZ_CHECK(!entries.at(i).contains(QLatin1Char('\n')) && !entries.at(i).contains(QLatin1Char('\r')));
        FUZZ_CHECK(loaded.contains(entries.at(i)));
        if (i > 0)
            FUZZ_CHECK(entries.at(i - 1).toCaseFolded() < entries.at(i).toCaseFolded());
    }
    FUZZ_CHECK(loaded.save(history));
    DestinationHistory again;
    again.load(history);
    FUZZ_CHECK(again.entries() == entries);
    return 0;
}
