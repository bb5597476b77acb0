/*
 * Tests IniFile reading, writing and section listing against real files in a temporary folder.
 * init gives every row a path where no file exists, and the helpers put and read raw bytes so that
 * rows can fix exact file contents, including BOMs, CRLF endings, Latin-1 lines and binary
 * garbage. Read rows pin down lookup: trimmed names, case ignored, first duplicate wins, and a
 * limit that leaves room for one character fewer. Write rows check that only the affected line
 * changes, that a repeated write changes no byte, that bad names or values are refused, and that a
 * failed write leaves the old file in place.
 */
#include "base/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Returns an empty array when the file can't be opened, so a missing file compares like an empty
// one.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Both the open and the full byte count are checked so that a row never runs against a partial
    // file.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Bytes of every kind, zero bytes and carriage returns among them, but no line feed: one line
// that is neither a section nor a comment.
QByteArray garbage()
{
    // The leading zero byte is part of the garbage, so a zero byte at the very start is covered
    // too.
    QByteArray g(1, '\0');
    for (int i = 0; i < 700; ++i) {
        // i * 37 + 11 modulo 256 steps through byte values; any value that comes out as a line
        // feed becomes a carriage return so that the 701 bytes stay one line.
        const char c = char((i * 37 + 11) % 256);
        g.append(c == '\n' ? '\r' : c);
    }
    return g;
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Same file name in the same folder for every test; init deletes it before each row.
    QString m_path;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // init runs before every data row as well, so rows that expect a missing file really start
        // without one, while the folder lives as long as the object.
        m_path = m_dir.filePath(QStringLiteral("test.ini"));
        QFile::remove(m_path);
    }

    void read_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("def");
        // At most limit - 1 characters come back, from a found value and from the default alike:
        // limit 4 gives "123", and limits 1 and 0 give "".
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");

        // "[a]" names the same section as "[A]", but only the first of them is searched: k gives
        // 1, and j, which exists only under "[a]", gives the default.
        const QByteArray dups = "[A]\nk=1\n[B]\nk=2\n[a]\nk=3\nj=4\n";
        // Blanks and tabs around the brackets, the names, the "=" and the value are trimmed; the
        // blank inside "Video Size" stays.
        const QByteArray spaced = "  [  Video Size ]  \n\t Size\t=  320*240 \t\n";
        const QByteArray longValue = "[A]\nk=" + QByteArray(100000, 'x') + "y\n";

        QTest::newRow("missing file") << false << QByteArray() << "A" << "k" << "dflt" << 100 << "dflt";
        QTest::newRow("empty file") << true << QByteArray() << "A" << "k" << "dflt" << 100 << "dflt";
        QTest::newRow("missing section") << true << QByteArray("[A]\nk=1\n") << "B" << "k" << "dflt" << 100 << "dflt";
        QTest::newRow("missing key") << true << QByteArray("[A]\nk=1\n") << "A" << "j" << "dflt" << 100 << "dflt";
        // A key that is present with an empty value returns "", not the default.
        QTest::newRow("empty value") << true << QByteArray("[A]\nk=\nj=2\n") << "A" << "k" << "dflt" << 100 << "";
        QTest::newRow("blank value") << true << QByteArray("[A]\nk=   \n") << "A" << "k" << "dflt" << 100 << "";
        QTest::newRow("line without =") << true << QByteArray("[A]\nk\n") << "A" << "k" << "dflt" << 100 << "dflt";
        // Keys above the first header belong to no section, so A's k is not found.
        QTest::newRow("key before any section") << true << QByteArray("k=0\n[A]\nj=1\n") << "A" << "k" << "d" << 100 << "d";
        QTest::newRow("first of duplicate sections") << true << dups << "A" << "k" << "d" << 100 << "1";
        QTest::newRow("key only in a later duplicate") << true << dups << "a" << "j" << "d" << 100 << "d";
        QTest::newRow("first of duplicate keys") << true << QByteArray("[A]\nk=1\nK=2\n") << "A" << "k" << "d" << 100 << "1";
        QTest::newRow("names and value trimmed") << true << spaced << "Video Size" << "Size" << "d" << 100 << "320*240";
        QTest::newRow("asked names trimmed") << true << spaced << " video size " << "\tSIZE " << "d" << 100 << "320*240";
        QTest::newRow("case ignored") << true << QByteArray("[Video]\nVideoSize=480*320\n") << "VIDEO" << "videosize" << "d" << 100 << "480*320";
        QTest::newRow("comment lines") << true << QByteArray("[A]\n;k=1\n  ; k=2\nk=3\n") << "A" << "k" << "d" << 100 << "3";
        QTest::newRow("comment is no section") << true << QByteArray("[A]\n;[B]\nk=1\n") << "A" << "k" << "d" << 100 << "1";
        QTest::newRow("= inside value") << true << QByteArray("[A]\nk=a=b\n") << "A" << "k" << "d" << 100 << "a=b";
        QTest::newRow("; inside value") << true << QByteArray("[A]\nk=1 ; more\n") << "A" << "k" << "d" << 100 << "1 ; more";
        QTest::newRow("CRLF") << true << QByteArray("[A]\r\nk=1\r\nj=2\r\n") << "A" << "k" << "d" << 100 << "1";
        QTest::newRow("no trailing newline") << true << QByteArray("[A]\nk=last") << "A" << "k" << "d" << 100 << "last";
        QTest::newRow("BOM") << true << QByteArray("\xEF\xBB\xBF[A]\nk=1\n") << "A" << "k" << "d" << 100 << "1";
        // A BOM is skipped only at the very start of the file; further on it makes the line no
        // header, so B does not exist.
        QTest::newRow("BOM mid-file is no header") << true << QByteArray("[A]\nk=1\n\xEF\xBB\xBF[B]\nk=2\n") << "B" << "k" << "d" << 100 << "d";
        // Only the outermost brackets delimit the name, and the brackets inside it are kept.
        QTest::newRow("brackets in a name") << true << QByteArray("[[My] clip (*.mp4)]\nk=1\n") << "[My] clip (*.mp4)" << "k" << "d" << 100 << "1";
        // "[B" without a closing bracket is no header, so k=1 still belongs to A.
        QTest::newRow("header without ]") << true << QByteArray("[A]\n[B\nk=1\n") << "A" << "k" << "d" << 100 << "1";
        QTest::newRow("UTF-8 names and value") << true << QByteArray("[Vidéo]\nTitre=Ça va ✓\n") << "VIDÉO" << "titre" << "d" << 100 << "Ça va ✓";
        // A line that isn't valid UTF-8 is read as Latin-1, so the byte after "caf" becomes "é".
        QTest::newRow("Latin-1 line") << true << QByteArray("[A]\nk=caf\xE9\n") << "A" << "k" << "d" << 100 << "café";
        QTest::newRow("binary garbage") << true << garbage() << "A" << "k" << "d" << 100 << "d";
        QTest::newRow("section after garbage") << true << garbage() + "\n[A]\nk=1\n" << "A" << "k" << "d" << 100 << "1";
        QTest::newRow("limit cuts value") << true << QByteArray("[A]\nk=123456\n") << "A" << "k" << "d" << 4 << "123";
        QTest::newRow("limit cuts default") << false << QByteArray() << "A" << "k" << "abcdef" << 3 << "ab";
        QTest::newRow("limit 1") << true << QByteArray("[A]\nk=1\n") << "A" << "k" << "d" << 1 << "";
        QTest::newRow("limit 0") << true << QByteArray("[A]\nk=1\n") << "A" << "k" << "d" << 0 << "";
        // The limit counts characters, not bytes: limit 3 keeps two "é", which are four bytes in
        // UTF-8.
        QTest::newRow("limit counts characters") << true << QByteArray("[A]\nk=éééé\n") << "A" << "k" << "d" << 3 << "éé";
        // The emoji is two UTF-16 units but counts as one character, so "a😀" fits under limit 3
        // and no half pair is left.
        QTest::newRow("surrogate pair kept whole") << true << QByteArray("[A]\nk=a😀b\n") << "A" << "k" << "d" << 3 << "a😀";
        QTest::newRow("very long value") << true << longValue << "A" << "k" << "d" << 200000 << QString(100000, QLatin1Char('x')) + "y";
        // Limit 100 keeps the first 99 x's of the 100000-character value.
        QTest::newRow("very long value cut") << true << longValue << "A" << "k" << "d" << 100 << QString(99, QLatin1Char('x'));
    }
    void read()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, def);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        if (exists)
            putFile(m_path, content);
        QCOMPARE(IniFile(m_path).readString(section, key, def, limit), expected);
    }

    void readFolderGivesDefault()
    {
        // A path that names a folder reads like a missing file and gives the default.
        QCOMPARE(IniFile(m_dir.path()).readString("A", "k", "d", 100), QStringLiteral("d"));
    }

    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // Only the value of the matched line changes; the comment, the blank line and the other
        // section stay byte for byte.
        QTest::newRow("value replaced, rest kept")
            << QByteArray("; profiles\n[A]\nk=1\nj=2\n\n[B]\nk=3\n") << "A" << "k" << "9"
            << QByteArray("; profiles\n[A]\nk=9\nj=2\n\n[B]\nk=3\n");
        // The key's spelling, its indent and the blanks around "=" are kept; the old value's
        // trailing blanks go with it.
        QTest::newRow("key spelling and spacing kept")
            << QByteArray("[Video]\n  Size =  320*240  \n") << "VIDEO" << "size" << "640*480"
            << QByteArray("[Video]\n  Size =  640*480\n");
        // A new key goes after the last non-blank line of its section, before the blank line that
        // precedes the next header.
        QTest::newRow("new key at end of its section")
            << QByteArray("[A]\nk=1\n\n[B]\nk=3\n") << "a" << "j" << "2"
            << QByteArray("[A]\nk=1\nj=2\n\n[B]\nk=3\n");
        // A comment inside a section counts as its content, so the new key lands after it.
        QTest::newRow("new key after a closing comment")
            << QByteArray("[A]\nk=1\n; end of A\n[B]\n") << "A" << "j" << "2"
            << QByteArray("[A]\nk=1\n; end of A\nj=2\n[B]\n");
        QTest::newRow("new key, no trailing newline")
            << QByteArray("[A]\nk=1") << "A" << "j" << "2" << QByteArray("[A]\nk=1\nj=2\n");
        // A new section is preceded by one blank line, unless the file is empty or already ends
        // with a blank line.
        QTest::newRow("new section at end")
            << QByteArray("[A]\nk=1\n") << "B" << "k" << "2" << QByteArray("[A]\nk=1\n\n[B]\nk=2\n");
        QTest::newRow("new section, no trailing newline")
            << QByteArray("[A]\nk=1") << "B" << "k" << "2" << QByteArray("[A]\nk=1\n\n[B]\nk=2\n");
        QTest::newRow("new section after a blank line")
            << QByteArray("[A]\nk=1\n\n") << "B" << "k" << "2" << QByteArray("[A]\nk=1\n\n[B]\nk=2\n");
        QTest::newRow("new section in empty file") << QByteArray() << "B" << "k" << "2" << QByteArray("[B]\nk=2\n");
        QTest::newRow("names trimmed")
            << QByteArray() << "  My clip (*.mp4) " << " VBRN " << "1200 kbps"
            << QByteArray("[My clip (*.mp4)]\nVBRN=1200 kbps\n");
        // New lines take the file's CRLF endings.
        QTest::newRow("CRLF file gets CRLF lines")
            << QByteArray("[A]\r\nk=1\r\n") << "A" << "j" << "2" << QByteArray("[A]\r\nk=1\r\nj=2\r\n");
        QTest::newRow("CRLF new section")
            << QByteArray("[A]\r\nk=1\r\n") << "B" << "k" << "2" << QByteArray("[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\n");
        QTest::newRow("BOM kept")
            << QByteArray("\xEF\xBB\xBF[A]\nk=1\n") << "A" << "k" << "2" << QByteArray("\xEF\xBB\xBF[A]\nk=2\n");
        QTest::newRow("blank before value")
            << QByteArray("[A]\nk=1\n") << "A" << "k" << " 2" << QByteArray("[A]\nk= 2\n");
        // When the stored value already equals the new one, the line is left alone, spacing and
        // all.
        QTest::newRow("same value leaves line alone")
            << QByteArray("[A]\n k = 1 \n") << "a" << "K" << "1" << QByteArray("[A]\n k = 1 \n");
        // The header behind the mid-file BOM is not recognised, so a second [Tools] section is
        // appended; the blank before "z" is written, but reading trims it.
        QTest::newRow("BOM mid-file, blank before value")
            << QByteArray("[A]\nk=1\n\xEF\xBB\xBF[Tools]\nfilename=1\n") << "Tools" << "filename" << " z"
            << QByteArray("[A]\nk=1\n\xEF\xBB\xBF[Tools]\nfilename=1\n\n[Tools]\nfilename= z\n");
        QTest::newRow("first duplicate section written")
            << QByteArray("[A]\nk=1\n[a]\nk=2\n") << "A" << "k" << "3" << QByteArray("[A]\nk=3\n[a]\nk=2\n");
        QTest::newRow("first duplicate key written")
            << QByteArray("[A]\nk=1\nk=2\n") << "A" << "k" << "3" << QByteArray("[A]\nk=3\nk=2\n");
        QTest::newRow("empty value written")
            << QByteArray("[A]\nk=1\n") << "A" << "k" << "" << QByteArray("[A]\nk=\n");
        QTest::newRow("Latin-1 line kept")
            << QByteArray("[A]\nt=caf\xE9\nk=1\n") << "A" << "k" << "2" << QByteArray("[A]\nt=caf\xE9\nk=2\n");
        // Keys are matched after Latin-1 decoding, while the rewritten line keeps the key's
        // original byte.
        QTest::newRow("Latin-1 key line rewritten")
            << QByteArray("[A]\ncaf\xE9=1\n") << "A" << "café" << "2" << QByteArray("[A]\ncaf\xE9=2\n");
        QTest::newRow("UTF-8 value")
            << QByteArray("[A]\n") << "A" << "k" << "Ça ✓" << QByteArray("[A]\nk=Ça ✓\n");
        QTest::newRow("garbage kept")
            << garbage() << "S" << "k" << "v" << garbage() + "\n\n[S]\nk=v\n";
    }
    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        if (!before.isEmpty())
            putFile(m_path, before);
        IniFile ini(m_path);
        QVERIFY(ini.writeString(section, key, value));
        QCOMPARE(fileBytes(m_path), after);
        // Reading trims values, so the read-back is compared with the trimmed value.
        QCOMPARE(ini.readString(section, key, QStringLiteral("missing"), 1000), value.trimmed());
        // The same write again changes no byte.
        QVERIFY(ini.writeString(section, key, value));
        QCOMPARE(fileBytes(m_path), after);
    }

    void writeManyThenRead()
    {
        IniFile ini(m_path);
        // The third name shares the first one's letters apart from case and the " 2", so names are
        // matched whole and not by prefix.
        const QStringList sections{"iPhone (*.mp4)", "Другой (*.mp4)", "iPhone (*.MP4) 2"};
        for (const QString &s : sections) {
            for (int k = 0; k < 16; ++k)
                QVERIFY(ini.writeString(s, QStringLiteral("Key%1").arg(k), s + QString::number(k)));
        }
        // Different case in both names updates the existing Key3 of the first section instead of
        // adding a line or a section, and the listing keeps the original spelling.
        QVERIFY(ini.writeString("IPHONE (*.MP4)", "key3", "changed"));
        QCOMPARE(ini.sectionNames(), sections);
        for (const QString &s : sections) {
            for (int k = 0; k < 16; ++k) {
                const QString expected = (s == sections[0] && k == 3) ? QStringLiteral("changed") : s + QString::number(k);
                QCOMPARE(ini.readString(s, QStringLiteral("Key%1").arg(k), "", 255), expected);
            }
        }
    }

    void writeRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Every row here would split the line, be read back as something else, or give an empty
        // name; writeString must return false and leave the file unchanged.
        QTest::newRow("line feed in value") << "A" << "k" << "1\n[B]";
        QTest::newRow("carriage return in value") << "A" << "k" << "1\rj=2";
        QTest::newRow("zero in value") << "A" << "k" << QString("1") + QChar(0) + "2";
        QTest::newRow("line feed in section") << "A]\n[B" << "k" << "1";
        QTest::newRow("line feed in key") << "A" << "k\nj" << "1";
        QTest::newRow("= in key") << "A" << "k=j" << "1";
        QTest::newRow("key read as comment") << "A" << ";k" << "1";
        QTest::newRow("key read as section") << "A" << "[k]" << "1";
        QTest::newRow("empty key") << "A" << " " << "1";
        QTest::newRow("empty section") << "" << "k" << "1";
    }
    void writeRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before = "[A]\nk=0\n";
        putFile(m_path, before);
        QVERIFY(!IniFile(m_path).writeString(section, key, value));
        QCOMPARE(fileBytes(m_path), before);
    }

    // A write that fails half way (here: the file size limit stops it, as a full disk would)
    // leaves the old file whole and no temporary file behind.
    void failedWriteKeepsOldFile()
    {
        QByteArray before = "[A]\nk=1\n; " + QByteArray(8000, 'c') + "\n";
        putFile(m_path, before);

        // The file is about 8 KB while the soft size limit is set to 1024 bytes, so writing the
        // whole file out must fail part way.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // With SIGXFSZ ignored, going past the limit makes the write report an error instead of
        // ending the test process.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool written = IniFile(m_path).writeString("A", "k", "2");
        // The old limit and signal handler are restored before any check, so a failing check
        // cannot leave them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!written);
        QCOMPARE(fileBytes(m_path), before);
        // QDir::Hidden is included so that a dot-named temporary file left next to test.ini would
        // also show up.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});
    }

    void writeIntoMissingFolderFails()
    {
        const QString path = m_dir.filePath("no-such-folder/test.ini");
        QVERIFY(!IniFile(path).writeString("A", "k", "1"));
        // A failed write must not create the missing folder.
        QVERIFY(!QFileInfo::exists(m_dir.filePath("no-such-folder")));
    }

    void writeOverFolderFails()
    {
        QVERIFY(QDir(m_dir.path()).mkpath("folder/inside"));
        QVERIFY(!IniFile(m_dir.filePath("folder")).writeString("A", "k", "1"));
        // Writing to a folder's path fails and leaves what is inside the folder alone.
        QVERIFY(QFileInfo(m_dir.filePath("folder/inside")).isDir());
    }

    void sectionNames_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("missing file") << false << QByteArray() << QStringList();
        QTest::newRow("file order") << true << QByteArray("[B]\nk=1\n[A]\n[C]\n") << QStringList{"B", "A", "C"};
        // Names are deduplicated ignoring case, and the first spelling is the one kept.
        QTest::newRow("duplicate listed once") << true << QByteArray("[A]\n[B]\n[a]\n") << QStringList{"A", "B"};
        // An empty header name is not listed.
        QTest::newRow("empty name not listed") << true << QByteArray("[]\nk=1\n[A]\n") << QStringList{"A"};
        QTest::newRow("trimmed") << true << QByteArray("  [ A b ]\t\n") << QStringList{"A b"};
        QTest::newRow("comment not listed") << true << QByteArray(";[X]\n[A]\n") << QStringList{"A"};
        QTest::newRow("no sections") << true << QByteArray("k=1\n") << QStringList();
        QTest::newRow("BOM, CRLF, no trailing newline") << true << QByteArray("\xEF\xBB\xBF[A]\r\n[B]") << QStringList{"A", "B"};
        QTest::newRow("garbage around") << true << garbage() + "\n[A]\n" + garbage() << QStringList{"A"};
    }
    void sectionNames()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, names);
        if (exists)
            putFile(m_path, content);
        QCOMPARE(IniFile(m_path).sectionNames(), names);
    }

    // 163 names of 99 characters take 163 * 100 bytes with their zero bytes; with the zero that
    // ends the block, 83 bytes of 16384 are left for the next name and its zero byte. Names are
    // counted in UTF-8 bytes: "é" takes two.
    void sectionBlockCut_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<int>("listed");
        QTest::newRow("fills the block exactly") << QString(82, 'n') << 164;
        QTest::newRow("one byte too long") << QString(83, 'n') << 163;
        // 41 characters of two UTF-8 bytes each make the same 82 bytes as the row above.
        QTest::newRow("two-byte characters fill it") << QString(41, QChar(0xE9)) << 164;
        QTest::newRow("two-byte characters overflow") << QString(42, QChar(0xE9)) << 163;
    }
    void sectionBlockCut()
    {
        QFETCH(QString, lastName);
        QFETCH(int, listed);
        QByteArray content;
        QStringList all;
        for (int i = 0; i < 163; ++i)
            all << QStringLiteral("%1").arg(i, 99, 10, QLatin1Char('0'));
        // "after" is never expected in the listing, since the block is already full before it.
        all << lastName << QStringLiteral("after");
        for (const QString &name : all)
            content += "[" + name.toUtf8() + "]\nk=1\n";
        putFile(m_path, content);

        // Pins the block size that the arithmetic above assumes.
        QCOMPARE(IniFile::SectionNamesBlock, 16384);
        const QStringList names = IniFile(m_path).sectionNames();
        QCOMPARE(names, all.mid(0, listed));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
