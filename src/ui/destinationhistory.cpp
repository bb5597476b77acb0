#include "ui/destinationhistory.h"

#include "base/atomicfile.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace {

// The order of the list: by the case-folded texts, as load() sorts them.
bool lessIgnoringCase(const QString &a, const QString &b)
{
    return a.toCaseFolded() < b.toCaseFolded();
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
    // New texts are gathered first and sorted once, by their case-folded form (the order a
    // comparison without case gives): inserting each into its place would cost time growing
    // with the square of the file's length.
    struct Entry
    {
        QString folded;
        QString text;
    };
    std::vector<Entry> all;
    for (const QString &e : std::as_const(m_entries))
        all.push_back({e.toCaseFolded(), e});
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool isText = std::none_of(line.begin(), line.end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter;
        });
        if (!isText) {
            m_fileWasUnreadable = true;
        } else if (!line.trimmed().isEmpty()) {
            QString folded = line.toCaseFolded();
            if (!m_folded.contains(folded)) {
                m_folded.insert(folded);
                all.push_back({std::move(folded), std::move(line)});
            }
        }
    }
    std::sort(all.begin(), all.end(), [](const Entry &a, const Entry &b) { return a.folded < b.folded; });
    m_entries.clear();
    m_entries.reserve(qsizetype(all.size()));
    for (Entry &e : all)
        m_entries.append(std::move(e.text));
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
    // load() takes a byte order mark at the start of the file for one, not for text: a first
    // folder that itself begins with U+FEFF gets one written before it, so that it survives.
    if (!m_entries.isEmpty() && m_entries.first().startsWith(QChar(0xFEFF)))
        bytes = "\xEF\xBB\xBF";
    for (const QString &e : m_entries)
        bytes += e.toUtf8() + "\r\n";
    return WriteFileAtomically(file, bytes);
}
