/*
 * Saves the conversion list as a checked file and rebuilds list rows from it. Snapshot copies each
 * row's record, cells, state and file identity; EncodeRows writes them as JSON by hand, member by
 * member in Fields order, and EncodeFile puts a header line with a name, version, body length and
 * SHA-256 before the body. Decode reverses this strictly: checkedBody checks the header, each
 * object must hold exactly the members written, and one bad row refuses the whole file. Restore
 * turns decoded rows into JobList rows, trusting a done or converting state only where the file at
 * the output's name has the kept identity.
 */
#include "jobs/keptlist.h"

#include "platform/filemove.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <iterator>

namespace {

const QByteArray Magic = QByteArrayLiteral("clipwright-list");
const QByteArray Version = QByteArrayLiteral("2");
const QByteArray VersionWithoutFiles = QByteArrayLiteral("1");

// One member of a kept record: a text with its most characters, or a whole number in a range.
struct Field
{
    const char *name;
    // The most characters of a text member; 0 and unused for a number member.
    int limit;
    QString (*get)(const TStartRecord &);
    void (*set)(TStartRecord &, const QString &);
    // Non-null marks a number member, read and written through this pointer and checked against
    // low and high; get and set are then null, and readRow and EncodeRows tell the two kinds apart
    // by this alone.
    qint32 TStartRecord::*number;
    qint32 low, high;
};

// #f makes the record member's own name the JSON name, so renaming a member changes the file
// format. The lambdas capture nothing and so convert to the plain function pointers Field holds.
#define CW_TEXT(f, most)                                                                                   \
    Field { #f, most, [](const TStartRecord &r) -> QString { return r.f; },                                 \
            [](TStartRecord &r, const QString &t) { r.f = t; }, nullptr, 0, 0 }
// The limit is the member type's own MaxChars.
#define CW_BOUNDED(f) CW_TEXT(f, decltype(TStartRecord::f)::MaxChars)
#define CW_NUMBER(f, low, high) Field { #f, 0, nullptr, nullptr, &TStartRecord::f, low, high }

// In the record's order. A picture's side beyond 65535 pixels is no video the encoder reads.
const Field Fields[] = {
    CW_TEXT(SourceFile, KeptList::MaxPathChars),
    CW_TEXT(Duration, KeptList::MaxClockChars),
    CW_TEXT(StartTime, KeptList::MaxClockChars),
    CW_TEXT(ClipLength, KeptList::MaxClockChars),
    CW_BOUNDED(ProfileName),
    CW_BOUNDED(OutputExt),
    CW_NUMBER(SourceWidth, 0, 65535),
    CW_NUMBER(SourceHeight, 0, 65535),
    CW_BOUNDED(VideoSize),
    CW_BOUNDED(FrameRate),
    CW_BOUNDED(VideoCodec),
    CW_BOUNDED(VideoBitRate),
    CW_BOUNDED(SampleRate),
    CW_BOUNDED(Channels),
    CW_BOUNDED(AudioCodec),
    CW_BOUNDED(AudioBitRate),
    CW_NUMBER(ZoomMode, ZoomFullScreen, Zoom4to3),
    CW_BOUNDED(CropTop),
    CW_BOUNDED(CropLeft),
    CW_BOUNDED(CropRight),
    CW_BOUNDED(CropBottom),
    CW_NUMBER(Volume, 0, 400),
    CW_BOUNDED(OutputFile),
};

#undef CW_NUMBER
#undef CW_BOUNDED
#undef CW_TEXT

// The row's own members beside its record: the cells the list shows, and where it stands.
const char *const CellNames[JobList::StatusColumn] = {"caption", "fileSize", "durationShown", "destination"};
const char *const StateMember = "state";
const char *const ReasonMember = "reason";
// Version-1 files lack it; there onlyThese counts one member fewer, so a "file" member would be an
// extra and refuse the row.
const char *const FileMember = "file"; // from version 2 on
// Written and read by index, so this order must stay the order of JobState::Kind; Running is kept
// as "converting".
const char *const StateNames[] = {"ready", "converting", "done", "failed"}; // JobState::Kind's order

void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uchar(c) < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[uchar(c) >> 4];
            out += hex[uchar(c) & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Each member ends in a comma; a row's last member is written without this helper and closes with
// "},".
void appendMember(QByteArray &out, const char *name, const QString &text)
{
    out += '"';
    out += name;
    out += "\":";
    appendString(out, text);
    out += ',';
}

// Reads members of one JSON object, each required with its type; any fault is kept.
class StrictObject
{
public:
    // Keeps a reference to the object, so the object must outlive this reader; readRow and Decode
    // pass locals that do.
    StrictObject(const QJsonObject &o, const QString &where) : m_o(o), m_where(where) {}
    QString problem;

    // A missing or non-text member records a problem and gives an empty text; a text too long or
    // holding a null character records one but is still returned, so callers must check problem
    // before trusting any value.
    QString text(const char *name, int most)
    {
        const QJsonValue v = m_o.value(QLatin1String(name));
        if (!v.isString())
            return refuse(QStringLiteral("%1 has no text \"%2\"").arg(m_where, QLatin1String(name))), QString();
        const QString t = v.toString();
        if (TextLength(t) > most)
            refuse(QStringLiteral("%1: \"%2\" is longer than %3 characters").arg(m_where, QLatin1String(name)).arg(most));
        else if (t.contains(QChar(0)))
            refuse(QStringLiteral("%1: \"%2\" holds a null character").arg(m_where, QLatin1String(name)));
        return t;
    }
    // The value must be a JSON number from low to high and whole: 3.5 is refused, NaN fails both
    // comparisons, and a refused member reads as 0.
    double whole(const char *name, double low, double high)
    {
        const QJsonValue v = m_o.value(QLatin1String(name));
        const double d = v.toDouble();
        if (!v.isDouble() || !(d >= low && d <= high) || d != double(qint64(d)))
            return refuse(QStringLiteral("%1: \"%2\" is not a whole number from %3 to %4")
                              .arg(m_where, QLatin1String(name)).arg(low, 0, 'f', 0).arg(high, 0, 'f', 0)),
                   0;
        return d;
    }
    // Nothing but the members read: a file with more is not one this program wrote.
    void onlyThese(int count)
    {
        // Every member read was required, so with no problem so far an equal count means no extra
        // member; after a problem the count is not checked.
        if (problem.isEmpty() && m_o.size() != count)
            refuse(QStringLiteral("%1 has members this program does not write").arg(m_where));
    }

private:
    // Only the first problem is kept, so the message names the first fault met in reading order.
    void refuse(const QString &why)
    {
        if (problem.isEmpty())
            problem = why;
    }
    const QJsonObject &m_o;
    QString m_where;
};

std::optional<KeptRow> readRow(const QJsonValue &value, int index, bool withFiles, QString *why)
{
    const QString where = QStringLiteral("row %1").arg(index + 1);
    if (!value.isObject()) {
        *why = where + QStringLiteral(" is not an object");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    StrictObject in(o, where);
    KeptRow row;
    // Every field is read even after a problem, so the first fault in Fields order is the one
    // reported.
    for (const Field &f : Fields) {
        if (f.number)
            row.record.*f.number = qint32(in.whole(f.name, f.low, f.high));
        else
            f.set(row.record, in.text(f.name, f.limit));
    }
    for (int c = 0; c < JobList::StatusColumn; ++c)
        row.cells[c] = in.text(CellNames[c], KeptList::MaxPathChars);
    const QString state = in.text(StateMember, 16);
    const QString reason = in.text(ReasonMember, KeptList::MaxPathChars);
    const QString file = withFiles ? in.text(FileMember, 600) : QString();
    // 23 record fields, 4 cells, state and reason, plus file in version 2: 30 members, or 29 in
    // version 1.
    in.onlyThese(int(std::size(Fields)) + JobList::StatusColumn + (withFiles ? 3 : 2));
    // An empty identity passes, so rows without a file, and every version-1 row, are accepted.
    static const QRegularExpression identity(QStringLiteral("^[0-9a-f:.]*$"));
    if (in.problem.isEmpty() && !identity.match(file).hasMatch())
        in.problem = where + QStringLiteral(": \"file\" is not a file's identity");
    // A set output must be an absolute path but may be empty; the source must always be one, so an
    // empty source is refused.
    if (in.problem.isEmpty() && !QDir::isAbsolutePath(row.record.OutputFile) && !row.record.OutputFile.isEmpty())
        in.problem = where + QStringLiteral(": the output is not a full path");
    if (in.problem.isEmpty() && !QDir::isAbsolutePath(row.record.SourceFile))
        in.problem = where + QStringLiteral(": the source is not a full path");
    // An unknown state name leaves kind at -1, which refuses the row.
    int kind = -1;
    for (int k = 0; k < int(std::size(StateNames)); ++k)
        if (state == QLatin1String(StateNames[k]))
            kind = k;
    if (in.problem.isEmpty() && kind < 0)
        in.problem = where + QStringLiteral(": \"%1\" is no state of a row").arg(state);
    if (!in.problem.isEmpty()) {
        *why = in.problem;
        return std::nullopt;
    }
    row.state.kind = JobState::Kind(kind);
    // Only a failed row keeps its reason, simplified by JobState::failed; the reason read for
    // other states is dropped and percent stays -1.
    if (row.state.kind == JobState::Failed)
        row.state = JobState::failed(reason);
    // The identity passed the pattern above, all ASCII, so toLatin1 keeps it byte for byte.
    row.file = file.toLatin1();
    return row;
}

// why may be null; the constant false lets callers fold the call into a return with a comma.
bool refuse(QString *why, const QString &text)
{
    if (why)
        *why = text;
    return false;
}

// The body of a file whose header holds: its length and checksum agree with what follows.
// `withFiles`: the rows keep their files' identities (version 2).
std::optional<QByteArray> checkedBody(const QByteArray &bytes, bool *withFiles, QString *why)
{
    // The header must end within the first 200 bytes.
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0 || end > 200)
        return refuse(why, QStringLiteral("it has no header line")), std::nullopt;
    const QList<QByteArray> parts = bytes.left(end).split(' ');
    if (parts.size() != 4 || parts[0] != Magic)
        return refuse(why, QStringLiteral("it is not a kept list")), std::nullopt;
    *withFiles = parts[1] == Version;
    if (parts[1] != Version && parts[1] != VersionWithoutFiles)
        return refuse(why, QStringLiteral("it is a kept list of another version (%1)").arg(QString::fromLatin1(parts[1].left(20)))),
               std::nullopt;
    const QByteArray &length = parts[2];
    // The length is 1 to 10 digits with no leading zero except "0" itself: "10" passes, "010" and
    // "-1" do not; ten digits fit toLongLong.
    bool ok = !length.isEmpty() && length.size() <= 10 && (length == "0" || !length.startsWith('0'));
    for (const char c : length)
        ok = ok && c >= '0' && c <= '9';
    const qint64 size = ok ? length.toLongLong(&ok) : -1;
    const QByteArray body = bytes.mid(end + 1);
    // The body is everything after the header's newline and must be exactly that many bytes, so a
    // truncated or extended file fails here.
    if (!ok || size != body.size())
        return refuse(why, QStringLiteral("it is cut short or has grown: %1 bytes where its header says %2")
                               .arg(body.size()).arg(QString::fromLatin1(length.left(20)))),
               std::nullopt;
    // toHex gives lower-case hex, so a checksum written in upper case does not match.
    if (parts[3] != QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())
        return refuse(why, QStringLiteral("its content does not match its checksum")), std::nullopt;
    return body;
}

} // namespace

namespace KeptList {

QList<KeptRow> Snapshot(const JobList &jobs)
{
    QList<KeptRow> rows;
    rows.reserve(jobs.rowCount());
    for (int r = 0; r < jobs.rowCount(); ++r) {
        KeptRow &row = rows.emplace_back();
        row.record = jobs.record(r);
        for (int c = 0; c < JobList::StatusColumn; ++c)
            row.cells[c] = jobs.text(r, JobList::Column(c));
        row.state = jobs.state(r);
        // A done row keeps the file it converted, a converting row the file its encoder was
        // naming; Restore uses either to judge whether the file at the output's name is this
        // row's.
        row.file = row.state.kind == JobState::Done ? jobs.convertedFile(r)
                 : row.state.kind == JobState::Running ? jobs.namingFile(r) : QByteArray();
    }
    return rows;
}

QByteArray EncodeRows(const QList<KeptRow> &rows)
{
    QByteArray out;
    // About 700 bytes a row as a first guess; the array still grows if more is needed.
    out.reserve(rows.size() * 700 + 2);
    out += '[';
    for (const KeptRow &row : rows) {
        out += "\n{";
        for (const Field &f : Fields) {
            if (f.number) {
                out += '"';
                out += f.name;
                out += "\":";
                out += QByteArray::number(row.record.*f.number);
                out += ',';
            } else {
                appendMember(out, f.name, f.get(row.record));
            }
        }
        for (int c = 0; c < JobList::StatusColumn; ++c)
            appendMember(out, CellNames[c], row.cells[c]);
        // Only the kind is kept: a percentage comes back as "ready" anyway, and leaving it out
        // spares a write for every step of a conversion.
        appendMember(out, StateMember, QLatin1String(StateNames[row.state.kind]));
        out += '"';
        out += ReasonMember;
        out += "\":";
        // The reason is written for every row but is empty unless failed; "file" comes last and
        // ends the object, so no comma follows it.
        appendString(out, row.state.kind == JobState::Failed ? row.state.reason : QString());
        out += ",\"";
        out += FileMember;
        out += "\":";
        appendString(out, QString::fromLatin1(row.file));
        out += "},";
    }
    // Drops the comma after the last row; an empty list becomes "[\n]".
    if (out.endsWith(','))
        out.chop(1);
    out += "\n]";
    return out;
}

QByteArray EncodeFile(const QByteArray &encodedRows, const QDateTime &saved, quint64 generation)
{
    // The body holds saved, generation and rows, exactly the three members Decode accepts; saved
    // is UTC with milliseconds.
    QByteArray body = "{\"saved\":\"" + saved.toUTC().toString(Qt::ISODateWithMs).toLatin1()
                      + "\",\"generation\":" + QByteArray::number(generation) + ",\"rows\":";
    body += encodedRows;
    body += "}\n";
    // The header always names version 2, gives the body's byte count including its final newline,
    // and the SHA-256 hex of the same bytes, which checkedBody recomputes.
    return Magic + ' ' + Version + ' ' + QByteArray::number(body.size()) + ' '
           + QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() + '\n' + body;
}

std::optional<Content> Decode(const QByteArray &bytes, QString *why)
{
    // The size is capped before any hashing or parsing.
    if (bytes.size() > MaxFileBytes)
        return refuse(why, QStringLiteral("it is larger than %1 bytes").arg(MaxFileBytes)), std::nullopt;
    // Overwritten by checkedBody whenever the header passes.
    bool withFiles = true;
    const std::optional<QByteArray> body = checkedBody(bytes, &withFiles, why);
    if (!body)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return refuse(why, QStringLiteral("it is not readable JSON (%1)").arg(error.errorString())), std::nullopt;
    const QJsonObject top = doc.object();
    StrictObject in(top, QStringLiteral("the list"));
    Content content;
    const QString saved = in.text("saved", 64);
    // Bounded at the largest whole number a double holds exactly, so the value read is the value
    // written.
    content.generation = quint64(in.whole("generation", 0, 9007199254740991.0)); // 2^53 - 1
    const QJsonValue rows = top.value(QStringLiteral("rows"));
    // saved, generation and rows are the only members allowed.
    in.onlyThese(3);
    content.saved = QDateTime::fromString(saved, Qt::ISODateWithMs);
    if (in.problem.isEmpty() && !content.saved.isValid())
        in.problem = QStringLiteral("its time \"%1\" is not a time").arg(saved);
    if (in.problem.isEmpty() && !rows.isArray())
        in.problem = QStringLiteral("it holds no rows");
    // More than MaxRows refuses the file before any row is read.
    if (in.problem.isEmpty() && rows.toArray().size() > MaxRows)
        in.problem = QStringLiteral("it holds more than %1 rows").arg(MaxRows);
    if (!in.problem.isEmpty())
        return refuse(why, in.problem), std::nullopt;
    content.saved = content.saved.toUTC();
    const QJsonArray array = rows.toArray();
    content.rows.reserve(array.size());
    QString problem;
    // One bad row refuses the whole file: no partial list is returned.
    for (qsizetype i = 0; i < array.size(); ++i) {
        std::optional<KeptRow> row = readRow(array.at(i), int(i), withFiles, &problem);
        if (!row)
            return refuse(why, problem), std::nullopt;
        content.rows.append(std::move(*row));
    }
    return content;
}

QString MissingSourceReason()
{
    return QStringLiteral("the source file is missing");
}

Restored Restore(const QList<KeptRow> &rows, const std::function<bool(const QString &)> &fileExists,
                 const std::function<QByteArray(const QString &)> &identityAt)
{
    // Without identityAt the identity is read from disk by FileIdentity; fileExists has no such
    // fallback and must be given.
    const auto identity = [&](const QString &path) { return identityAt ? identityAt(path) : FileIdentity(path); };
    Restored out;
    for (const KeptRow &kept : rows) {
        JobList::Row row;
        // Each restored row gets a record of its own; its id stays 0 until JobList::append, which
        // also builds the status cell from the state.
        row.record = std::make_shared<TStartRecord>(kept.record);
        for (int c = 0; c < JobList::StatusColumn; ++c)
            row.cells[c] = kept.cells[c];
        const QString &source = kept.record.SourceFile;
        const QString &output = kept.record.OutputFile;
        // The very file the row stands for is at its name.
        const bool itsFile = !kept.file.isEmpty() && !output.isEmpty() && identity(output) == kept.file;
        switch (kept.state.kind) {
        case JobState::Done:
            if (itsFile) {
                row.state = JobState::done();
                row.convertedFile = kept.file;
            } else {
                row.state = JobState::ready();
                // The note depends on whether some file exists at the output's name: one that does
                // not match is left in place, and the row converts again either way.
                out.notes << (fileExists(output)
                                  ? QStringLiteral("%1 is not the file this list converted (it was replaced, or the list "
                                                   "does not know it): it is left as it is, and %2 will be converted again "
                                                   "under a new name.").arg(output, source)
                                  : QStringLiteral("%1 is gone: %2 will be converted again.").arg(output, source));
            }
            break;
        case JobState::Failed:
            row.state = kept.state;
            break;
        case JobState::Running:
            // The encoder said which finished file it was giving the name: that one is this job's.
            if (itsFile) {
                row.state = JobState::done();
                row.convertedFile = kept.file;
                out.notes << QStringLiteral("%1 was finished before the program ended.").arg(output);
            } else {
                // No identity, or another file there: the row is ready again, without a note.
                row.state = JobState::ready();
            }
            break;
        case JobState::Ready:
            row.state = JobState::ready();
            break;
        }
        // Kept, not dropped: the user sees what was in the list, and a file on a disk that is
        // plugged in again converts with the next run, which takes failed rows too.
        if (row.state.kind != JobState::Done && !fileExists(source)) {
            // This also replaces the reason of a row kept as failed; a done row is not checked
            // against its source.
            row.state = JobState::failed(MissingSourceReason());
            out.notes << QStringLiteral("%1 is missing: its row is marked as failed.").arg(source);
        }
        // notConverted counts every row left to convert, ready and failed alike.
        if (row.state.kind != JobState::Done)
            ++out.notConverted;
        out.rows.append(std::move(row));
    }
    return out;
}

} // namespace KeptList
