/*
 * Tests the binary reader and writer for one combo box's state: its items, selected index, text
 * and enabled flag, stored as a named record. The checks cover exact bytes against records built
 * by hand, round trips of two records written back to back, every truncation of a record, input
 * that must be refused, other valid encodings the reader takes, and names the writer refuses. read
 * takes a position and moves it past the record only when it returns Ok; on every failure shown,
 * pos stays at 0. write appends to the buffer it is given, and leaves that buffer untouched when
 * it refuses a name.
 */
#include "profiles/combostate.h"

#include <QtTest>

#include <string_view>

using namespace std::string_view_literals;
using namespace Qt::Literals::StringLiterals;

// Registered so ComboState and the status enum can serve as QTest data columns and be fetched back
// through QVariant.
Q_DECLARE_METATYPE(ComboState)
Q_DECLARE_METATYPE(ComboStateStream::Status)

namespace {

// Builds the array from the view's pointer and size, not from a C string, so the zero bytes inside
// the pieces below are kept; an sv literal's size counts those zeros.
QByteArray bytes(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// The pieces of a record written by hand, for the exact table and for the damaged records.
constexpr auto Head = "TPF0" "\x09" "TComboBox" "\x01" "C"sv;
// Adjacent string literals are joined before the sv suffix applies, so each constant is one view
// whose length includes its embedded zero bytes.
constexpr auto NoItems = "\x0d" "Items.Strings" "\x01" "\x00"sv;
constexpr auto TwoItems = "\x0d" "Items.Strings" "\x01" "\x06\x01" "a" "\x06\x01" "b" "\x00"sv;
constexpr auto IndexNone = "\x09" "ItemIndex" "\x02\xff"sv;
constexpr auto IndexOne = "\x09" "ItemIndex" "\x02\x01"sv;
constexpr auto TextX = "\x04" "Text" "\x06\x01" "x"sv;
constexpr auto EnabledTrue = "\x07" "Enabled" "\x09"sv;
constexpr auto End = "\x00\x00"sv;

// A fold expression that concatenates the bytes of every piece in argument order, so join(Head,
// End) is Head's bytes followed by End's; each argument must convert to std::string_view.
template <typename... Parts>
QByteArray join(Parts... parts)
{
    return (bytes(parts) + ...);
}

} // namespace

class TestComboState : public QObject
{
    Q_OBJECT

private slots:
    // The bytes the writer gives, fixed by hand, and read back to the same state.
    void exactBytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        // The whole record as the writer must produce it, put together from the pieces above.
        QTest::addColumn<QByteArray>("expected");

        // The Text piece with an empty value is spelled out inline, because the shared TextX holds
        // "x".
        QTest::newRow("empty list") << "C" << QStringList() << -1 << "" << true
                                    << join(Head, NoItems, IndexNone, "\x04" "Text" "\x06\x00"sv, EnabledTrue, End);
        // The name differs from Head's "C", so the header is spelled out here as well.
        QTest::newRow("one item") << "VencoderCombox" << QStringList{"mpeg4"} << 0 << "mpeg4" << true
                                  << join("TPF0" "\x09" "TComboBox" "\x0e" "VencoderCombox"sv,
                                          "\x0d" "Items.Strings" "\x01" "\x06\x05" "mpeg4" "\x00"sv,
                                          "\x09" "ItemIndex" "\x02\x00"sv, "\x04" "Text" "\x06\x05" "mpeg4"sv,
                                          EnabledTrue, End);
        // The non-ASCII item and text are stored in a different string form from the ASCII rows,
        // and being disabled changes the Enabled piece from EnabledTrue.
        QTest::newRow("non-ASCII item, disabled")
            << "C" << QStringList{u"Größe"_s} << 0 << u"Größe"_s << false
            << join(Head, "\x0d" "Items.Strings" "\x01" "\x14\x07\x00\x00\x00" "Gr\xc3\xb6\xc3\x9f" "e" "\x00"sv,
                    "\x09" "ItemIndex" "\x02\x00"sv, "\x04" "Text" "\x14\x07\x00\x00\x00" "Gr\xc3\xb6\xc3\x9f" "e"sv,
                    "\x07" "Enabled" "\x08"sv, End);
        // Index -1 is kept even though items exist, and the text need not be one of the items.
        QTest::newRow("index -1 with items") << "C" << QStringList{"a", "b"} << -1 << "x" << true
                                             << join(Head, TwoItems, IndexNone, TextX, EnabledTrue, End);
    }
    void exactBytes()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, items);
        QFETCH(int, index);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        QFETCH(QByteArray, expected);
        // Built in the same order as the columns: items, index, text, enabled.
        const ComboState state{items, index, text, enabled};

        QByteArray out;
        QVERIFY(ComboStateStream::write(out, name, state));
        // Compared as spaced hex, so a failure prints readable bytes and shows where they differ.
        QCOMPARE(out.toHex(' '), expected.toHex(' '));

        qsizetype pos = 0;
        QString readName;
        ComboState read;
        // Reading the hand-built bytes rather than the writer's output proves the reader alone
        // accepts the fixed layout.
        QCOMPARE(ComboStateStream::read(expected, pos, readName, read), ComboStateStream::Status::Ok);
        // On Ok, pos ends just past the record, and here that is the end of the buffer, so nothing
        // was left unread.
        QCOMPARE(pos, expected.size());
        QCOMPARE(readName, name);
        QVERIFY(read == state);
    }

    // Larger states, two records back to back: each reads back as written, and ends where the
    // next begins.
    void roundTrip_data()
    {
        QTest::addColumn<ComboState>("state");
        QStringList many;
        // Index 150 is above 127, the largest signed byte, and 39999 is above 32767, the largest
        // signed 16-bit value; the row names give the width each index needs.
        for (int i = 0; i < 40000; ++i)
            many << QString::number(i) + " kbps";
        QTest::newRow("long ASCII item") << ComboState{{QString(300, 'w'), "b"}, 1, "b", true};
        QTest::newRow("index needing 16 bits") << ComboState{many.first(200), 150, many.at(150), true};
        QTest::newRow("index needing 32 bits") << ComboState{many, 39999, many.last(), false};
        // A character beyond the Basic Plane is a surrogate pair inside QString, so the read must
        // rebuild both halves exactly.
        QTest::newRow("text beyond the Basic Plane") << ComboState{{u"\U0001F3A5 clip"_s, u"日本語"_s}, 0, u"日本語"_s, true};
        QTest::newRow("typed text not in the list") << ComboState{{"Auto", "320*240"}, -1, "400*300", true};
        // Empty strings among the items, and an empty text with index 1, must come back unchanged.
        QTest::newRow("empty items") << ComboState{{"", "", "a"}, 1, "", false};
    }
    void roundTrip()
    {
        QFETCH(ComboState, state);
        // A second, different record follows the first, so the test shows the first read stops
        // exactly where the second begins.
        const ComboState other{{"x"}, 0, "x", false};
        QByteArray out;
        QVERIFY(ComboStateStream::write(out, "First", state));
        QVERIFY(ComboStateStream::write(out, "Second", other));

        qsizetype pos = 0;
        QString name;
        ComboState read;
        QCOMPARE(ComboStateStream::read(out, pos, name, read), ComboStateStream::Status::Ok);
        QCOMPARE(name, QStringLiteral("First"));
        QVERIFY(read == state);
        QCOMPARE(ComboStateStream::read(out, pos, name, read), ComboStateStream::Status::Ok);
        QCOMPARE(name, QStringLiteral("Second"));
        QVERIFY(read == other);
        // After two reads pos is at the end of the buffer, so the two records fill it with nothing
        // between them.
        QCOMPARE(pos, out.size());
    }

    // Every cut of a record is seen as one, and changes nothing.
    void cutShort()
    {
        QByteArray full;
        QVERIFY(ComboStateStream::write(full, "VBitRateCombox",
                                        ComboState{{"512 kbps", QString(300, 'l'), u"Größe"_s}, 2, u"Größe"_s, false}));
        // Every prefix from 0 bytes up to one byte short must give CutShort; length 0 covers an
        // empty buffer.
        for (qsizetype length = 0; length < full.size(); ++length) {
            const QByteArray cut = full.left(length);
            qsizetype pos = 0;
            // name and state start with marker values, so the checks below catch any partial write
            // into them.
            QString name = "unchanged";
            ComboState state{{"keep"}, 0, "keep", true};
            QCOMPARE(ComboStateStream::read(cut, pos, name, state), ComboStateStream::Status::CutShort);
            QCOMPARE(pos, 0);
            QCOMPARE(name, QStringLiteral("unchanged"));
            QVERIFY(state == (ComboState{{"keep"}, 0, "keep", true}));
        }
    }

    void notARecord_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<ComboStateStream::Status>("status");
        const auto invalid = ComboStateStream::Status::Invalid;
        const auto cut = ComboStateStream::Status::CutShort;
        QTest::newRow("text file") << bytes("[VresolutionCombox]\nItems=Auto\n") << invalid;
        QTest::newRow("picture") << bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR"sv) << invalid;
        QTest::newRow("text form of a stream") << bytes("object C: TComboBox\n  ItemIndex = 0\nend\n") << invalid;
        // A well-formed record of another class is refused, not read for the properties it shares.
        QTest::newRow("another class") << join("TPF0" "\x05" "TEdit" "\x01" "C"sv, TextX, End) << invalid;
        QTest::newRow("name not an identifier") << join("TPF0" "\x09" "TComboBox" "\x03" "a b"sv, End) << invalid;
        QTest::newRow("unknown property") << join(Head, "\x04" "Left" "\x02\x08"sv, End) << invalid;
        QTest::newRow("index as a string") << join(Head, TwoItems, "\x09" "ItemIndex" "\x06\x01" "1"sv, End) << invalid;
        QTest::newRow("index past the list") << join(Head, TwoItems, "\x09" "ItemIndex" "\x02\x02"sv, End) << invalid;
        // Index 1 with no item list at all is refused. In otherValidForms the index comes before
        // its list and is taken, so the range check is made against the list the whole record
        // gives.
        QTest::newRow("index without a list") << join(Head, IndexOne, End) << invalid;
        QTest::newRow("index below -1") << join(Head, TwoItems, "\x09" "ItemIndex" "\x02\xfe"sv, End) << invalid;
        // A property given twice is refused, even when both values are the same.
        QTest::newRow("property twice") << join(Head, TextX, TextX, End) << invalid;
        QTest::newRow("enabled as an integer") << join(Head, "\x07" "Enabled" "\x02\x01"sv, End) << invalid;
        QTest::newRow("item list not a list") << join(Head, "\x0d" "Items.Strings" "\x06\x01" "a"sv, End) << invalid;
        QTest::newRow("integer in the item list") << join(Head, "\x0d" "Items.Strings" "\x01" "\x02\x05" "\x00"sv, End) << invalid;
        QTest::newRow("a child control") << join(Head, TextX, "\x00" "TPF0"sv) << invalid;
        QTest::newRow("invalid UTF-8") << join(Head, "\x04" "Text" "\x14\x02\x00\x00\x00" "\xc3\x28"sv, End) << invalid;
        QTest::newRow("negative length") << join(Head, "\x04" "Text" "\x0c\xff\xff\xff\xff"sv, End) << invalid;
        // A declared length beyond the buffer's end gives CutShort, whereas the negative length in
        // the row above gives Invalid.
        QTest::newRow("length past the end") << join(Head, "\x04" "Text" "\x0c\xff\xff\xff\x7f" "abc"sv) << cut;
        QTest::newRow("wide length past the end") << join(Head, "\x04" "Text" "\x12\x00\x00\x00\x40" "abc"sv) << cut;
    }
    void notARecord()
    {
        QFETCH(QByteArray, data);
        QFETCH(ComboStateStream::Status, status);
        qsizetype pos = 0;
        QString name;
        ComboState state;
        QCOMPARE(ComboStateStream::read(data, pos, name, state), status);
        // Whatever the status, a failed read consumes nothing.
        QCOMPARE(pos, 0);
    }

    // What the toolkit's streaming may write besides our own layout: properties left out at their
    // defaults, another order, other string and integer types.
    void otherValidForms_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<ComboState>("state");
        // A record with no properties reads as a default-built ComboState, so each property left
        // out takes its default.
        QTest::newRow("no properties") << join(Head, End) << ComboState{};
        // Properties in another order still read. The index comes before its list here, which also
        // shows the index is checked only after the whole record is read.
        QTest::newRow("other order") << join(Head, "\x07" "Enabled" "\x08"sv, TextX, IndexOne, TwoItems, End)
                                     << ComboState{{"a", "b"}, 1, "x", false};
        // A text in the wide string form, which the reader must turn into the QString given in
        // this row.
        QTest::newRow("wide string") << join(Head, "\x04" "Text" "\x12\x02\x00\x00\x00" "\xe4\x00\x3b\x26"sv, End)
                                     << ComboState{{}, -1, u"ä☻"_s, true};
        // A string and an integer in forms other than the writer's own, which the reader still
        // accepts.
        QTest::newRow("long string type, 32-bit index")
            << join(Head, "\x0d" "Items.Strings" "\x01" "\x0c\x01\x00\x00\x00" "a" "\x00"sv,
                    "\x09" "ItemIndex" "\x04\x00\x00\x00\x00"sv, End)
            << ComboState{{"a"}, 0, "", true};
        // An empty name is taken on reading, although write refuses it (see writeRefusesBadNames).
        QTest::newRow("unnamed control") << join("TPF0" "\x09" "TComboBox" "\x00"sv, TextX, End)
                                         << ComboState{{}, -1, "x", true};
    }
    void otherValidForms()
    {
        QFETCH(QByteArray, data);
        QFETCH(ComboState, state);
        qsizetype pos = 0;
        QString name;
        // The read starts from values unlike every row's, so Ok must overwrite each field, and
        // must reset to its default any property the record leaves out.
        ComboState read{{"old"}, 0, "old", false};
        QCOMPARE(ComboStateStream::read(data, pos, name, read), ComboStateStream::Status::Ok);
        QCOMPARE(pos, data.size());
        QVERIFY(read == state);
    }

    void writeRefusesBadNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("starts with a digit") << "1Combo";
        QTest::newRow("blank") << "a b";
        // The name must be ASCII: ö and ß are refused even though they are valid UTF-8.
        QTest::newRow("not ASCII") << u"Größe"_s;
        QTest::newRow("256 characters") << QString(256, 'a');
    }
    void writeRefusesBadNames()
    {
        QFETCH(QString, name);
        QByteArray out = "kept";
        // write returns false and leaves "kept" as it was, so a refused name appends no partial
        // bytes.
        QVERIFY(!ComboStateStream::write(out, name, ComboState{}));
        QCOMPARE(out, QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestComboState)
#include "tst_combostate.moc"
