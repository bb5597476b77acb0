#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The destination folders used so far: sorted, letter case ignored, each text once.
class DestinationHistory
{
public:
    // Adds a folder text; nothing happens when it is already there apart from case, or empty.
    void add(const QString &folder);
    const QStringList &entries() const { return m_entries; }
    bool contains(const QString &folder) const;

    // The first entry (in sorted order) that begins with `prefix`, case ignored, and is longer
    // than it; empty when there is none or the prefix is empty.
    QString completionFor(const QString &prefix) const;

    // Reads one folder per line; blank lines and lines that are not text are passed over. The
    // lines are sorted once, so a long file loads in time proportional to its length.
    // A file that could not be read cleanly is kept aside (".bak") before it is ever rewritten.
    void load(const QString &file);
    // Creates an empty file when none exists (never overwriting one).
    static bool createIfMissing(const QString &file);
    // Writes the list, one folder a line ended by CR LF, replacing the file atomically.
    bool save(const QString &file) const;

private:
    QStringList m_entries;
    // The entries case-folded, so a lookup costs the same however long the history grows.
    QSet<QString> m_folded;
    bool m_fileWasUnreadable = false;
};
