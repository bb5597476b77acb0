/*
 * Writes and reads one combo box's state as a record of a typed component stream: a signature, the
 * class name and the control's name, then named properties, each led by a value-type byte. The
 * record closes with an empty property name and an empty list of child controls. write() emits the
 * four properties in a fixed order, choosing the smallest integer and string encodings. read()
 * walks a record with a Reader whose first fault sticks. It commits the name, state and new
 * position only when the whole record is valid, so records can be read one after another from one
 * buffer.
 */
#include "profiles/combostate.h"

#include <QStringDecoder>

#include <optional>

namespace {

using namespace Qt::Literals::StringLiterals;

// The value types of the component stream that a combo box's record uses.
enum ValueType : quint8 {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaString = 6,
    vaFalse = 8,
    vaTrue = 9,
    vaLString = 12,
    vaWString = 18,
    vaUTF8String = 20,
};

constexpr QByteArrayView Signature{"TPF0"};
constexpr QByteArrayView ItemsProperty{"Items.Strings"};
constexpr QByteArrayView ItemIndexProperty{"ItemIndex"};
constexpr QByteArrayView TextProperty{"Text"};
constexpr QByteArrayView EnabledProperty{"Enabled"};

// An empty name or one starting with a digit fails. So write() refuses an unnamed control, while
// read() accepts an empty name by skipping this check.
bool isIdentifier(QByteArrayView name)
{
    if (name.isEmpty() || (name.front() >= '0' && name.front() <= '9'))
        return false;
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// Little-endian, lowest byte first: 258 gives 02 01 00 00.
void putInt32(QByteArray &out, qint32 value)
{
    const auto u = quint32(value);
    for (int shift = 0; shift < 32; shift += 8)
        out += char((u >> shift) & 0xff);
}

// The length byte keeps only the low 8 bits, so callers must pass at most 255 bytes; write()
// checks this for the control name.
void putShortString(QByteArray &out, QByteArrayView bytes)
{
    out += char(quint8(bytes.size()));
    out.append(bytes);
}

// Any character at or above 0x80 sends the whole text as UTF-8 with a 4-byte length. Pure ASCII of
// up to 255 bytes takes the short form ("abc" gives the type byte, 3, then the bytes); longer
// ASCII takes the 4-byte-length form.
void putString(QByteArray &out, const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii) {
        const QByteArray bytes = text.toUtf8();
        out += char(vaUTF8String);
        putInt32(out, qint32(bytes.size()));
        out.append(bytes);
        return;
    }
    const QByteArray bytes = text.toLatin1();
    if (bytes.size() <= 255) {
        out += char(vaString);
        putShortString(out, bytes);
    } else {
        out += char(vaLString);
        putInt32(out, qint32(bytes.size()));
        out.append(bytes);
    }
}

// Uses the smallest signed width that holds the value: 300 (0x012C) does not fit one byte, so it
// goes as vaInt16 followed by 2C 01.
void putInteger(QByteArray &out, int value)
{
    if (value >= -128 && value <= 127) {
        out += char(vaInt8);
        out += char(qint8(value));
    } else if (value >= -32768 && value <= 32767) {
        out += char(vaInt16);
        out += char(value & 0xff);
        out += char((value >> 8) & 0xff);
    } else {
        out += char(vaInt32);
        putInt32(out, value);
    }
}

// Reads the pieces of a record; every read is checked against the end of the data, and the
// first fault sticks.
class Reader
{
public:
    explicit Reader(QByteArrayView data, qsizetype pos)
        : m_data(data)
        , m_pos(pos)
    {
    }

    qsizetype pos() const { return m_pos; }
    ComboStateStream::Status status() const { return m_status; }
    bool ok() const { return m_status == ComboStateStream::Status::Ok; }
    // Marks the data malformed unless an earlier fault is already recorded. Returns false so
    // callers can end with return r.invalid().
    bool invalid()
    {
        if (ok())
            m_status = ComboStateStream::Status::Invalid;
        return false;
    }

    // A negative count is malformed; a count past the end means the data was cut short. Once any
    // fault is set, every later read yields nothing, so callers can chain reads and test the
    // status once.
    std::optional<QByteArrayView> take(qint64 count)
    {
        if (!ok())
            return std::nullopt;
        if (count < 0) {
            invalid();
            return std::nullopt;
        }
        // Compared with what is left rather than as pos + count, so a huge count cannot overflow.
        if (count > m_data.size() - m_pos) {
            m_status = ComboStateStream::Status::CutShort;
            return std::nullopt;
        }
        const QByteArrayView bytes = m_data.sliced(m_pos, qsizetype(count));
        m_pos += qsizetype(count);
        return bytes;
    }

    std::optional<quint8> byte()
    {
        const auto b = take(1);
        return b ? std::optional<quint8>(quint8(b->front())) : std::nullopt;
    }

    // A little-endian signed integer of `size` bytes.
    std::optional<qint32> integer(int size)
    {
        const auto b = take(size);
        if (!b)
            return std::nullopt;
        // Bytes are assembled low first, then sign-extended by width: one byte FF reads as -1, two
        // bytes FF 7F as 32767.
        quint32 u = 0;
        for (int i = 0; i < size; ++i)
            u |= quint32(quint8(b->at(i))) << (8 * i);
        if (size == 1)
            return qint32(qint8(u));
        if (size == 2)
            return qint32(qint16(u));
        return qint32(u);
    }

    std::optional<QByteArrayView> shortString()
    {
        const auto length = byte();
        return length ? take(*length) : std::nullopt;
    }

    // A string value whose type byte was read already.
    std::optional<QString> stringOfType(quint8 type)
    {
        switch (type) {
        case vaString:
            if (const auto b = shortString())
                return QString::fromLatin1(*b);
            return std::nullopt;
        case vaLString:
            // A negative length read from the 4-byte field reaches take(), which marks the data
            // Invalid.
            if (const auto n = integer(4); n) {
                if (const auto b = take(*n))
                    return QString::fromLatin1(*b);
            }
            return std::nullopt;
        case vaWString:
            if (const auto n = integer(4); n) {
                // The length counts UTF-16 units of two bytes each; widening to 64 bits before
                // doubling keeps a large count from overflowing. Each unit is read low byte first.
                if (const auto b = take(qint64(*n) * 2)) {
                    QString text(b->size() / 2, Qt::Uninitialized);
                    for (qsizetype i = 0; i < text.size(); ++i)
                        text[i] = QChar(char16_t(quint8(b->at(2 * i)) | (quint8(b->at(2 * i + 1)) << 8)));
                    return text;
                }
            }
            return std::nullopt;
        case vaUTF8String:
            if (const auto n = integer(4); n) {
                if (const auto b = take(*n)) {
                    // Decodes the whole slice at once; malformed UTF-8 makes the record Invalid
                    // instead of being accepted.
                    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                    QString text = utf8(*b);
                    if (!utf8.hasError())
                        return text;
                    invalid();
                }
            }
            return std::nullopt;
        // Any other type byte, such as a list, integer or boolean type, is not a string here.
        default:
            invalid();
            return std::nullopt;
        }
    }

    std::optional<QString> string()
    {
        const auto type = byte();
        return type ? stringOfType(*type) : std::nullopt;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos;
    ComboStateStream::Status m_status = ComboStateStream::Status::Ok;
};

// Stores one property's value into state, choosing the property by name without regard to case. An
// unknown name, or a value type the property does not allow, marks the data Invalid. Returns false
// on any fault, though read() relies on the reader's status instead.
bool readProperty(Reader &r, QByteArrayView property, ComboState &state)
{
    const auto type = r.byte();
    if (!type)
        return false;
    if (property.compare(ItemsProperty, Qt::CaseInsensitive) == 0) {
        if (*type != vaList)
            return r.invalid();
        QStringList items;
        // Each item may use any string type, and the list ends at a vaNull byte; a list cut off
        // before that byte is CutShort.
        for (;;) {
            const auto itemType = r.byte();
            if (!itemType)
                return false;
            if (*itemType == vaNull)
                break;
            const auto item = r.stringOfType(*itemType);
            if (!item)
                return false;
            items.append(*item);
        }
        state.items = items;
    } else if (property.compare(ItemIndexProperty, Qt::CaseInsensitive) == 0) {
        // Only the three integer types are accepted; the type byte fixes how many bytes follow.
        const int size = *type == vaInt8 ? 1 : *type == vaInt16 ? 2 : *type == vaInt32 ? 4 : 0;
        if (size == 0)
            return r.invalid();
        const auto index = r.integer(size);
        if (!index)
            return false;
        state.itemIndex = *index;
    } else if (property.compare(TextProperty, Qt::CaseInsensitive) == 0) {
        const auto text = r.stringOfType(*type);
        if (!text)
            return false;
        state.text = *text;
    } else if (property.compare(EnabledProperty, Qt::CaseInsensitive) == 0) {
        if (*type != vaFalse && *type != vaTrue)
            return r.invalid();
        state.enabled = *type == vaTrue;
    } else {
        return r.invalid();
    }
    return true;
}

} // namespace

bool ComboStateStream::write(QByteArray &out, const QString &name, const ComboState &state)
{
    const QByteArray nameBytes = name.toLatin1();
    // The name must survive a Latin-1 round trip, fit one length byte and be an identifier. When
    // it is refused, nothing has been appended to out.
    if (nameBytes.size() > 255 || QString::fromLatin1(nameBytes) != name || !isIdentifier(nameBytes))
        return false;
    // Appends to whatever out holds already, so several records can follow one another.
    out.append(Signature);
    putShortString(out, QByteArrayView(ClassName.data(), ClassName.size()));
    putShortString(out, nameBytes);

    putShortString(out, ItemsProperty);
    out += char(vaList);
    for (const QString &item : state.items)
        putString(out, item);
    out += char(vaNull);

    putShortString(out, ItemIndexProperty);
    putInteger(out, state.itemIndex);

    putShortString(out, TextProperty);
    putString(out, state.text);

    putShortString(out, EnabledProperty);
    out += char(state.enabled ? vaTrue : vaFalse);

    out += char(0); // end of the properties
    out += char(0); // end of the child controls
    return true;
}

ComboStateStream::Status ComboStateStream::read(QByteArrayView data, qsizetype &pos, QString &name,
                                                ComboState &state)
{
    // A start outside the data is reported as CutShort. On every failure pos, name and state stay
    // untouched.
    if (pos < 0 || pos > data.size())
        return Status::CutShort;
    Reader r(data, pos);
    // A short read leaves the status CutShort, so each check below only looks at a part that was
    // actually read.
    const auto signature = r.take(Signature.size());
    if (signature && *signature != Signature)
        r.invalid();
    const auto className = r.shortString();
    if (className && QLatin1String(*className).compare(ClassName, Qt::CaseInsensitive) != 0)
        r.invalid();
    // A control may be unnamed; a name, when there is one, is an identifier.
    const auto controlName = r.shortString();
    if (controlName && !controlName->isEmpty() && !isIdentifier(*controlName))
        r.invalid();

    ComboState read;
    QList<QByteArrayView> seen;
    // The zero length byte that write() puts after the last property reads as an empty name and
    // ends the loop. Each property may appear once, compared without case; a property absent from
    // the record keeps ComboState's default.
    while (r.ok()) {
        const auto property = r.shortString();
        if (!property || property->isEmpty())
            break;
        for (const QByteArrayView other : seen) {
            if (other.compare(*property, Qt::CaseInsensitive) == 0)
                r.invalid();
        }
        seen.append(*property);
        if (r.ok())
            readProperty(r, *property, read);
    }
    // A combo box has no child controls: the list of them is empty.
    const auto children = r.byte();
    if (children && *children != 0)
        r.invalid();
    // The index may be -1 or name an existing item: with two items, -1, 0 and 1 pass and 2 is
    // Invalid.
    if (r.ok() && (read.itemIndex < -1 || read.itemIndex >= read.items.size()))
        r.invalid();
    if (!r.ok())
        return r.status();

    // Only a whole valid record moves pos, to just past its child-list byte, ready for the next
    // record.
    pos = r.pos();
    // controlName is always set here, because a failed read of it would have left the status not
    // Ok. An unnamed control yields an empty name.
    name = QString::fromLatin1(*controlName);
    state = read;
    return Status::Ok;
}
