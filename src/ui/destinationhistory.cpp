#include "ui/destinationhistory.h"

#include "base/atomicfile.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

void DestinationHistory::add(const QString &folder)
{
    if (folder.isEmpty() || contains(folder))
        return;
    const auto pos = std::lower_bound(m_entries.begin(), m_entries.end(), folder,
                                      [](const QString &a, const QString &b) {
                                          return a.compare(b, Qt::CaseInsensitive) < 0;
                                      });
    m_entries.insert(pos, folder);
}

bool DestinationHistory::contains(const QString &folder) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const QString &e) {
        return e.compare(folder, Qt::CaseInsensitive) == 0;
    });
}

QString DestinationHistory::completionFor(const QString &prefix) const
{
    if (prefix.isEmpty())
        return QString();
    for (const QString &e : m_entries) {
        if (e.size() > prefix.size() && e.startsWith(prefix, Qt::CaseInsensitive))
            return e;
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
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool isText = std::none_of(line.begin(), line.end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter;
        });
        if (!isText)
            m_fileWasUnreadable = true;
        else if (!line.trimmed().isEmpty())
            add(line);
    }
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
