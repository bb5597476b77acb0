/*
 * Tests saving and loading a profile library, which holds LibraryComboCount combo box states
 * written as consecutive ComboStateStream records. The checks cover a full round trip, damaged and
 * oversized files, files that cannot be opened or created, and the delivered library of each
 * factory profile compared with that profile's settings. Loading fills the library one record at a
 * time, so after a failure the records read whole before the fault hold new values and the rest
 * keep their old state. The factory test points the global paths at the build directory before it
 * resolves a profile's library file.
 */
#include "base/paths.h"
#include "profiles/profilelibrary.h"
#include "profiles/profilestore.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace Qt::Literals::StringLiterals;

// Eight states that differ from each other and from a fresh combo box.
ProfileLibrary sampleLibrary(const QString &tag)
{
    // The item is the tag plus the combo's number, so every state differs from the others and from
    // the states made with another tag; even-numbered combos are enabled, and "Größe" puts a
    // non-ASCII item in every state.
    ProfileLibrary library;
    for (int i = 0; i < LibraryComboCount; ++i) {
        const QString item = tag + QString::number(i);
        library.combos[std::size_t(i)] = ComboState{{"Auto", item, u"Größe"_s}, 1, item, i % 2 == 0};
    }
    return library;
}

bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only if the file opens and every byte is written; the file's old content is truncated
    // first.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class TestProfileLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void saveAndLoad()
    {
        const QString path = m_dir.filePath("Trip");
        const ProfileLibrary first = sampleLibrary("first");
        QString error;
        QVERIFY(SaveProfileLibrary(path, first, &error));
        ProfileLibrary read;
        QVERIFY2(LoadProfileLibrary(path, read, &error), qPrintable(error));
        // Loaded into a default library, so equality shows every one of the combos was read from
        // the file.
        QVERIFY(read == first);

        // Saving again replaces the whole file.
        const ProfileLibrary second = sampleLibrary("second");
        QVERIFY(SaveProfileLibrary(path, second, &error));
        QVERIFY(LoadProfileLibrary(path, read, &error));
        // read already holds the first library, so equality with the second shows the load
        // replaced every combo.
        QVERIFY(read == second);
    }

    // A file that is not a whole library: the message to show, and the records read whole before
    // the fault are loaded, the others keep their state.
    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("loaded");

        QByteArray whole;
        QByteArray records[LibraryComboCount];
        const ProfileLibrary fresh = sampleLibrary("new");
        for (int i = 0; i < LibraryComboCount; ++i) {
            // One record per combo, in combo order, each named by LibraryComboName, so record i
            // belongs to combo i.
            QVERIFY(ComboStateStream::write(records[i], LibraryComboName(LibraryCombo(i)), fresh.combos[std::size_t(i)]));
            whole += records[i];
        }
        // The size of the first four records. Adding 10 ends the data inside the fifth record, so
        // four combos are expected to load.
        const qsizetype fifth = records[0].size() + records[1].size() + records[2].size() + records[3].size();

        // An empty file counts as a cut stream, not as a wrong format.
        QTest::newRow("empty file") << QByteArray() << "Stream read error" << 0;
        QTest::newRow("cut inside the fifth record") << whole.left(fifth + 10) << "Stream read error" << 4;
        // Every record but the last: seven combos load, the eighth keeps its old state, and the
        // message is the one for a cut stream.
        QTest::newRow("seven records") << whole.left(whole.size() - records[7].size()) << "Stream read error" << 7;
        QTest::newRow("text file") << QByteArray("VresolutionCombox=Auto\n") << "Invalid stream format" << 0;
        // The first two records swapped: loading stops at the first record, whose name is wrong
        // for its place, so nothing loads, not even the later records that are in place.
        QTest::newRow("records out of order") << records[1] + records[0] + whole.mid(records[0].size() + records[1].size())
                                              << "Invalid stream format" << 0;
        // A byte after the eighth record makes the format invalid, yet all eight records read
        // before it stay loaded.
        QTest::newRow("bytes after the eighth record") << whole + QByteArray(1, '\0') << "Invalid stream format" << 8;
        // One byte over LibraryFileMaxBytes is refused with nothing loaded.
        QTest::newRow("too large to be one") << QByteArray(LibraryFileMaxBytes + 1, '\0') << "Invalid stream format" << 0;
    }
    void loadFailures()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, error);
        QFETCH(int, loaded);
        const QString path = m_dir.filePath("damaged");
        QVERIFY(putFile(path, data));

        const ProfileLibrary old = sampleLibrary("old");
        const ProfileLibrary fresh = sampleLibrary("new");
        // The library starts from the "old" states; each combo read before the fault must take its
        // "new" value instead.
        ProfileLibrary library = old;
        QString message;
        QVERIFY(!LoadProfileLibrary(path, library, &message));
        QCOMPARE(message, error);
        for (int i = 0; i < LibraryComboCount; ++i) {
            const auto at = std::size_t(i);
            // The message names the combo that differs.
            QVERIFY2(library.combos[at] == (i < loaded ? fresh.combos[at] : old.combos[at]), qPrintable(QString::number(i)));
        }
    }

    void cannotOpen_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << m_dir.filePath("none");
        // A folder cannot be opened as a library file.
        QTest::newRow("a folder") << m_dir.path();
    }
    void cannotOpen()
    {
        QFETCH(QString, path);
        ProfileLibrary library = sampleLibrary("old");
        QString message;
        QVERIFY(!LoadProfileLibrary(path, library, &message));
        // Only the start of the message is fixed; what follows the quoted path is not checked.
        QVERIFY2(message.startsWith(u"Cannot open file \"%1\". "_s.arg(path)), qPrintable(message));
        QVERIFY(library == sampleLibrary("old"));
    }

    void cannotCreate()
    {
        const QString path = m_dir.filePath("no such folder/Trip");
        QString message;
        QVERIFY(!SaveProfileLibrary(path, sampleLibrary("x"), &message));
        QVERIFY2(message.startsWith(u"Cannot create file \"%1\". "_s.arg(path)), qPrintable(message));
        // A failed save leaves no file behind.
        QVERIFY(!QFile::exists(path));
    }

    // The delivered library of every factory profile loads, lists the values its profile gives a
    // job (so the settings dialog finds them) and shows the Normal bit rates.
    void factoryLibraries_data()
    {
        QTest::addColumn<int>("position");
        for (int i = 0; i < FactoryProfileCount; ++i)
            QTest::newRow(qPrintable(FactoryProfileNames().at(i))) << i;
    }
    void factoryLibraries()
    {
        QFETCH(int, position);
        AppPaths paths;
        // SetPaths sets global paths that later calls read; here they point at the build's bin
        // folder, where the test expects the delivered Config/config.ini and libraries to be.
        paths.InstallDir = TestSupport::binDir();
        paths.FactoryProfileFile = paths.InstallDir + "/Config/config.ini";
        SetPaths(paths);
        const QString name = FactoryProfileNames().at(position);
        const QString path = ResolveLibraryPath(name, position, ProfileReadLimit);
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        ProfileLibrary library;
        QString error;
        QVERIFY2(LoadProfileLibrary(path, library, &error), qPrintable(error));

        const ProfileSettings s = ReadProfileSettings(name, position);
        // A combo shows a value when its text equals the value and its index is that value's place
        // in its items. indexOf gives -1 for a value not in the list, so the >= 0 test rejects an
        // index of -1 paired with a text missing from the items.
        const auto shows = [&](LibraryCombo combo, const QString &text) {
            const ComboState &c = library[combo];
            QVERIFY2(c.text == text && c.itemIndex == c.items.indexOf(text) && c.itemIndex >= 0,
                     qPrintable(LibraryComboName(combo) + ": " + c.text + " / " + text));
        };
        shows(LibraryCombo::Vresolution, s.VideoSize);
        shows(LibraryCombo::VframeRate, s.FrameRate);
        shows(LibraryCombo::VBitRate, s.VBRN);
        shows(LibraryCombo::Vencoder, s.VideoCodec);
        shows(LibraryCombo::Aencoder, s.AudioCodec);
        shows(LibraryCombo::AChannel, s.Channels);
        shows(LibraryCombo::AsampleRate, s.SampleRate);
        shows(LibraryCombo::ABitRate, s.ABRN);
        // The High and Low rates need only be in the list; only the Normal rate must be the one
        // shown.
        for (const QString &rate : {s.VBRH, s.VBRL})
            QVERIFY2(library[LibraryCombo::VBitRate].items.contains(rate), qPrintable(rate));
        for (const QString &rate : {s.ABRH, s.ABRL})
            QVERIFY2(library[LibraryCombo::ABitRate].items.contains(rate), qPrintable(rate));
        // Only a profile whose size the user may choose leaves the size box enabled.
        QCOMPARE(library[LibraryCombo::Vresolution].enabled, s.ResolutionMuti == "T"_L1);
    }
};

QTEST_GUILESS_MAIN(TestProfileLibrary)
#include "tst_profilelibrary.moc"
