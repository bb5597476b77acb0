#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>
#include <QString>
#include <QStringList>

// What a combo box keeps in a profile library file: its items, the selected position (-1: none),
// the text shown (an editable box may show a typed text that is not in the list) and whether it
// takes input. The defaults are those of a fresh combo box.
struct ComboState
{
    QStringList items;
    int itemIndex = -1;
    QString text;
    bool enabled = true;

    friend bool operator==(const ComboState &, const ComboState &) = default;
};

// One combo box's record in the binary component-stream layout of the Delphi VCL, so a library
// file holds what streaming the control would have written. Little-endian throughout:
//
//   "TPF0"                      signature
//   9 "TComboBox"               class name: a short string (a length byte, then the bytes)
//   n <name>                    control name: a short string
//   properties, each a short-string name followed by a typed value:
//     "Items.Strings"  vaList (1), one string value per item, vaNull (0)
//     "ItemIndex"      vaInt8 (2) + 1 byte, vaInt16 (3) + 2, or vaInt32 (4) + 4: the smallest
//     "Text"           a string value
//     "Enabled"        vaFalse (8) or vaTrue (9)
//   0                           end of the properties
//   0                           end of the (empty) list of child controls
//
// A string value is vaString (6) + a length byte + the bytes when the text is ASCII of at most 255
// bytes, vaLString (12) + a 32-bit byte count + the bytes for longer ASCII, and vaUTF8String (20)
// + a 32-bit byte count + UTF-8 for any other text. The reader also takes vaWString (18) + a
// 32-bit count of UTF-16 units, and reads the bytes of vaString and vaLString as Latin-1.
//
// The writer always writes the four properties, in the order above. The reader takes them in any
// order, each at most once, a missing one at the combo box's default; anything else (another
// class, another property or value type, an index outside the list, a child control, invalid
// UTF-8) is not a combo box's state. The reader never reads past the end of its data.
class ComboStateStream
{
public:
    enum class Status {
        Ok,
        CutShort, // the data ends inside the record
        Invalid,  // the data is not a combo box's record
    };

    static constexpr QLatin1String ClassName{"TComboBox"};

    // Appends the record of the control `name` to `out`. False, with nothing appended, when the
    // name is not an identifier (letters, digits, "_", not starting with a digit) of at most 255
    // characters.
    static bool write(QByteArray &out, const QString &name, const ComboState &state);

    // Reads the record that starts at `pos` in `data`. On success `pos` stands after it and `name`
    // and `state` hold what it says; otherwise all three are unchanged.
    static Status read(QByteArrayView data, qsizetype &pos, QString &name, ComboState &state);
};
