// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file reader and writer (IniFile), on any bytes as a file. Beyond not failing, a
// value reads the same whatever the limit it is cut to, the section list fits its block and holds
// each name once, a write that is taken reads back as written and leaves every other value as it
// was, and writing the same value again changes no byte.

#include "fuzzsupport.h"

#include "base/inifile.h"

#include <QSet>

namespace {

const QStringList Keys = {"AccessToken", "FFmpeg", "SupportUrl", "filename", "VideoSize", "k"};

QString trimmedBlanks(const QString &s)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; };
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s.at(b)))
        ++b;
    while (e > b && blank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const QString path = ScratchFile(QStringLiteral("settings.ini"));
    WriteWhole(path, bytes);
    IniFile ini(path);

    const QStringList names = ini.sectionNames();
    QSet<QString> folded;
    int used = 1;
    for (const QString &n : names) {
        FUZZ_CHECK(!folded.contains(n.toCaseFolded()));
        folded.insert(n.toCaseFolded());
        used += int(n.toUtf8().size()) + 1;
    }
    FUZZ_CHECK(used <= IniFile::SectionNamesBlock);

    const QString section = names.value(0, QStringLiteral("Tools"));
    const QString key = Keys.at(size % Keys.size());
    QStringList sections = names.mid(0, 4);
    sections << QStringLiteral("Tools");
    QList<QString> before;
    for (const QString &s : std::as_const(sections)) {
        for (const QString &k : Keys) {
            const QString whole = ini.readString(s, k, QStringLiteral("<none>"), 1 << 20);
            FUZZ_CHECK(ini.readString(s, k, QStringLiteral("<none>"), 6) == LeftCharacters(whole, 5));
            before << whole;
        }
    }

    // The value to write: the input's last line, as text.
    const QString text = QString::fromUtf8(bytes);
    const QString value = text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1).left(64);
    if (!ini.writeString(section, key, value))
        return 0;
    FUZZ_CHECK(ini.readString(section, key, QStringLiteral("<none>"), 1 << 20) == trimmedBlanks(value));
    for (const QString &n : names)
        FUZZ_CHECK(ini.sectionNames().contains(n));
    int i = 0;
    for (const QString &s : std::as_const(sections)) {
        for (const QString &k : Keys) {
            const bool written = s.compare(section, Qt::CaseInsensitive) == 0 && k == key;
            if (!written)
                FUZZ_CHECK(ini.readString(s, k, QStringLiteral("<none>"), 1 << 20) == before.at(i));
            ++i;
        }
    }
    const QByteArray once = ReadWhole(path);
    FUZZ_CHECK(ini.writeString(section, key, value));
    FUZZ_CHECK(ReadWhole(path) == once);
    return 0;
}
