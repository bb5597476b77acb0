#include "base/inifile.h"

#include "base/atomicfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

namespace {

// One line of the file: its bytes as they stand, its line end, and what it means.
struct IniLine
{
    enum Kind { Other, Blank, Comment, Section, Key };
    QByteArray raw; // without the line end
    QByteArray eol; // "\n", "\r\n", or "" for a last line without one
    Kind kind = Other;
    QString name;   // section or key name
    QString value;  // a key's value
    int valueOffset = 0; // where a key's value begins in raw (after "=" and the blanks after it)
};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
        || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

// Blanks around names and values do not count (only ASCII white space, as the Windows reader).
QString trimBlanks(const QString &s)
{
    int b = 0;
    int e = int(s.size());
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

QString decodeLine(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

IniLine parseLine(QByteArray raw, QByteArray eol, bool first)
{
    IniLine line;
    line.raw = std::move(raw);
    line.eol = std::move(eol);
    QByteArray bytes = line.raw;
    if (first && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = trimBlanks(decodeLine(bytes));

    if (text.isEmpty()) {
        line.kind = IniLine::Blank;
    } else if (text.startsWith(QLatin1Char(';'))) {
        line.kind = IniLine::Comment;
    } else if (text.startsWith(QLatin1Char('[')) && text.lastIndexOf(QLatin1Char(']')) > 0) {
        // The last "]" closes the name, so a name may itself hold brackets.
        line.kind = IniLine::Section;
        line.name = trimBlanks(text.mid(1, text.lastIndexOf(QLatin1Char(']')) - 1));
    } else if (const qsizetype eq = text.indexOf(QLatin1Char('=')); eq >= 0) {
        line.name = trimBlanks(text.left(eq));
        if (line.name.isEmpty())
            return line;
        line.kind = IniLine::Key;
        line.value = trimBlanks(text.mid(eq + 1));
        int offset = int(line.raw.indexOf('=')) + 1;
        while (offset < line.raw.size() && (line.raw.at(offset) == ' ' || line.raw.at(offset) == '\t'))
            ++offset;
        line.valueOffset = offset;
    }
    return line;
}

QList<IniLine> parse(const QByteArray &data)
{
    QList<IniLine> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype nl = data.indexOf('\n', start);
        QByteArray eol = "\n";
        if (nl < 0) {
            nl = data.size();
            eol.clear();
        }
        qsizetype end = nl;
        if (!eol.isEmpty() && end > start && data.at(end - 1) == '\r') {
            --end;
            eol = "\r\n";
        }
        lines.append(parseLine(data.mid(start, end - start), eol, lines.isEmpty()));
        start = nl + 1;
    }
    return lines;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the header of the first section with this name, or -1.
int findSection(const QList<IniLine> &lines, const QString &section)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).kind == IniLine::Section && sameName(lines.at(i).name, section))
            return i;
    }
    return -1;
}

// One past the last line of the section whose header is at `header`.
int sectionEnd(const QList<IniLine> &lines, int header)
{
    int i = header + 1;
    while (i < lines.size() && lines.at(i).kind != IniLine::Section)
        ++i;
    return i;
}

int findKey(const QList<IniLine> &lines, int header, const QString &key)
{
    const int end = sectionEnd(lines, header);
    for (int i = header + 1; i < end; ++i) {
        if (lines.at(i).kind == IniLine::Key && sameName(lines.at(i).name, key))
            return i;
    }
    return -1;
}

// The contents of an existing file; false when it exists but cannot be read as a file.
bool readBytes(const QString &path, QByteArray &data)
{
    const QFileInfo info(path);
    if (!info.exists())
        return true;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// A character that would end the line or the name it stands in.
bool breaksLine(const QString &s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(0));
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue,
                            int limit) const
{
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);
    QString result = defaultValue;
    QByteArray data;
    if (!s.isEmpty() && !k.isEmpty() && readBytes(m_path, data)) {
        const QList<IniLine> lines = parse(data);
        if (const int header = findSection(lines, s); header >= 0) {
            if (const int at = findKey(lines, header, k); at >= 0)
                result = lines.at(at).value;
        }
    }
    return LeftCharacters(result, limit - 1);
}

QStringList IniFile::sectionNames(int blockBytes) const
{
    QStringList names;
    QByteArray data;
    if (!readBytes(m_path, data))
        return names;
    QSet<QString> seen;
    int used = 1; // the zero byte that ends the block
    for (const IniLine &line : parse(data)) {
        if (line.kind != IniLine::Section || line.name.isEmpty())
            continue;
        const QString folded = line.name.toCaseFolded();
        if (seen.contains(folded))
            continue;
        // A name that does not fit whole is not listed: a cut name would name no section.
        const int bytes = int(line.name.toUtf8().size()) + 1;
        if (used + bytes > blockBytes)
            break;
        used += bytes;
        seen.insert(folded);
        names.append(line.name);
    }
    return names;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString s = trimBlanks(section);
    const QString k = trimBlanks(key);
    // Refuse what would be read back as other lines than the one written.
    if (s.isEmpty() || k.isEmpty() || breaksLine(s) || breaksLine(k) || breaksLine(value)
        || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('[')))
        return false;

    QByteArray data;
    if (!readBytes(m_path, data))
        return false;
    QList<IniLine> lines = parse(data);

    QByteArray eol = "\n";
    for (const IniLine &line : lines) {
        if (!line.eol.isEmpty()) {
            eol = line.eol;
            break;
        }
    }
    auto newLine = [&](const QString &text) {
        IniLine line;
        line.raw = text.toUtf8();
        line.eol = eol;
        return line;
    };
    const QString keyLine = k + QLatin1Char('=') + value;

    if (const int header = findSection(lines, s); header >= 0) {
        if (const int at = findKey(lines, header, k); at >= 0) {
            IniLine &line = lines[at];
            // A value that already reads as the one given stays byte for byte: blanks before
            // it would otherwise pile up after "=" with every write, as they are not read back.
            if (line.value == trimBlanks(value))
                return true;
            line.raw = line.raw.left(line.valueOffset) + value.toUtf8();
        } else {
            // After the section's last line that is not blank, so blank lines that part it from
            // the next section stay where they are.
            int last = sectionEnd(lines, header) - 1;
            while (last > header && lines.at(last).kind == IniLine::Blank)
                --last;
            if (lines[last].eol.isEmpty())
                lines[last].eol = eol;
            lines.insert(last + 1, newLine(keyLine));
        }
    } else {
        if (!lines.isEmpty()) {
            if (lines.last().eol.isEmpty())
                lines.last().eol = eol;
            if (lines.last().kind != IniLine::Blank)
                lines.append(newLine(QString()));
        }
        lines.append(newLine(QLatin1Char('[') + s + QLatin1Char(']')));
        lines.append(newLine(keyLine));
    }

    QByteArray out;
    out.reserve(data.size() + keyLine.size() + s.size() + 8);
    for (const IniLine &line : lines)
        out += line.raw + line.eol;

    return WriteFileAtomically(m_path, out);
}

QString LeftCharacters(const QString &text, int count)
{
    if (count <= 0)
        return QString();
    qsizetype i = 0;
    for (int n = 0; n < count && i < text.size(); ++n) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
    }
    return text.left(i);
}
