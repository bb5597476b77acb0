#pragma once

#include <QString>
#include <QStringList>

// A private profile file ("[section]" lines, then "key=value" lines), read and written by
// section and key the way the Windows private profile functions do it:
// - section and key names are compared without letter case, with blanks around them ignored;
// - a duplicate section or key is shadowed by the first one (reads and writes go there);
// - lines starting with ";" are comments; a line without "=" is not a key;
// - a write changes one line or adds one (a new key at the end of its section, a new section
//   at the end of the file) and keeps every other byte as it was; it replaces the file
//   atomically, so a failed write leaves the old file whole. A write of the value a key already
//   reads as changes nothing, so writing the same value twice never changes the file.
// - a byte order mark counts only at the start of the file; elsewhere it is a character of its
//   line, so a line that starts with one is no section header and no comment.
// The file is UTF-8 text (an optional BOM, LF or CRLF line ends). A line that is not valid
// UTF-8 is read as Latin-1, so an old 8-bit file still reads, and a write keeps it byte for byte.
// Nothing is cached: every call reads the file afresh.
class IniFile
{
public:
    // The block GetPrivateProfileSectionNames fills: every name with its zero byte, and one more.
    static constexpr int SectionNamesBlock = 16384;

    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }

    // The value of a key, or `defaultValue` when the file, the section or the key is missing
    // (a key present with an empty value gives ""). Either is cut to limit - 1 characters,
    // as a buffer of `limit` characters with its terminating zero would hold.
    QString readString(const QString &section, const QString &key, const QString &defaultValue,
                       int limit) const;

    // Section names in file order (a duplicate once, at its first place). Only whole names that
    // fit into a block of `blockBytes` are listed, each counted as its UTF-8 bytes plus a zero
    // byte, with one more zero byte at the end of the block.
    QStringList sectionNames(int blockBytes = SectionNamesBlock) const;

    // Sets a key, creating the file, the section or the key as needed. False when the file could
    // not be read or written, or when a name or the value would break the line structure
    // (a line break, a zero character, "=" in a key, an empty name); the file is then unchanged.
    bool writeString(const QString &section, const QString &key, const QString &value);

private:
    QString m_path;
};

// The first `count` characters of `text` (a surrogate pair counts as one character and is
// never split).
QString LeftCharacters(const QString &text, int count);

