#include "ui/destinationhistory.h"

#include "base/atomicfile.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

bool lessIgnoringCase(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

void DestinationHistory::add(const QString &folder)
{
    if (folder.isEmpty() || contains(folder))
        return;
    m_folded.insert(folder.toCaseFolded());
    m_entries.insert(std::lower_bound(m_entries.begin(), m_entries.end(), folder, lessIgnoringCase), folder);
}

bool DestinationHistory::contains(const QString &folder) const
{
    return m_folded.contains(folder.toCaseFolded());
}

QString DestinationHistory::completionFor(const QString &prefix) const
{
    if (prefix.isEmpty())
        return QString();
    // The entries that begin with the prefix stand together, from the first one not below it.
    for (auto it = std::lower_bound(m_entries.begin(), m_entries.end(), prefix, lessIgnoringCase);
         it != m_entries.end() && it->startsWith(prefix, Qt::CaseInsensitive); ++it) {
        if (it->size() > prefix.size())
            return *it;
    }
    return QString();
}

void DestinationHistory::load(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    m_fileWasUnreadable = decode.hasError() || bytes.contains('\0');
    // New texts are gathered first and sorted once: inserting each into its place would cost
    // time growing with the square of the file's length.
    QStringList fresh;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool isText = std::none_of(line.begin(), line.end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter;
        });
        if (!isText) {
            m_fileWasUnreadable = true;
        } else if (!line.trimmed().isEmpty()) {
            const QString folded = line.toCaseFolded();
            if (!m_folded.contains(folded)) {
                m_folded.insert(folded);
                fresh.append(line);
            }
        }
    }
    std::stable_sort(fresh.begin(), fresh.end(), lessIgnoringCase);
    const qsizetype old = m_entries.size();
    m_entries.append(fresh);
    std::inplace_merge(m_entries.begin(), m_entries.begin() + old, m_entries.end(), lessIgnoringCase);
}

bool DestinationHistory::createIfMissing(const QString &file)
{
    QFile f(file);
    if (f.exists())
        return true;
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool DestinationHistory::save(const QString &file) const
{
    if (m_fileWasUnreadable && QFile::exists(file)) {
        // What could not be read is kept, not overwritten.
        QFile::remove(file + QStringLiteral(".bak"));
        QFile::copy(file, file + QStringLiteral(".bak"));
    }
    QByteArray bytes;
    for (const QString &e : m_entries)
        bytes += e.toUtf8() + "\r\n";
    return WriteFileAtomically(file, bytes);
}
