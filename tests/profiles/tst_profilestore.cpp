/*
 * Tests the profile store: which ini file, factory or user, a list position reads; the settings
 * and defaults read from a section; read length limits; bit rate keys and quality levels; the list
 * of user profiles; lookup of a name; library paths; output extensions; the key table; and the
 * delivered factory file. initTestCase writes a small factory file and a small user file into a
 * temporary folder. init applies those paths again before each test, because SetPaths changes
 * global state and some tests point the user file elsewhere. Position -1 and the factory positions
 * read the factory file, and positions from FactoryProfileCount on read the user file.
 */
#include "base/clocktext.h"
#include "base/paths.h"
#include "base/inifile.h"
#include "profiles/profilestore.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// QVERIFY and QCOMPARE return from this void helper when they fail, so the failure is recorded and
// the caller goes on.
void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// "Shared (*.mp4)" stands in both files with other values; which one is read depends on the
// position alone.
const QByteArray FactoryFixture =
    "[iPhone MPEG-4 480x320 (*.mp4)]\nfilename=/Config/a.lib\nVideoSize=480*320\n"
    "[Shared (*.mp4)]\nVideoSize=480*320\nVBRN=1500 kbps\nABRN=\n";
// In the user file, Mine has VBRN and AC present but empty, and Shared has a different VideoSize
// and a filename that is an absolute path, not one under the install folder.
const QByteArray UserFixture =
    "[Mine (*.mp4)]\nVideoSize=640*480\nVBRN=\nAC=\n"
    "[Shared (*.mp4)]\nVideoSize=320*240\nfilename=/home/u/profile/Shared\n";

} // namespace

class TestProfileStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    AppPaths m_paths;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath("install/Config"));
        QVERIFY(QDir(m_dir.path()).mkpath("data/profile"));
        m_paths.InstallDir = m_dir.filePath("install");
        m_paths.FactoryProfileFile = m_dir.filePath("install/Config/config.ini");
        m_paths.UserDataDir = m_dir.filePath("data");
        m_paths.UserProfileDir = m_dir.filePath("data/profile");
        m_paths.UserProfileFile = m_dir.filePath("data/profile/userprofile.ini");
        putFile(m_paths.FactoryProfileFile, FactoryFixture);
        putFile(m_paths.UserProfileFile, UserFixture);
    }

    void init()
    {
        // Restores the paths from initTestCase, which missingProfileGivesDefaults and
        // listUserProfiles change for their own checks.
        SetPaths(m_paths);
    }

    void profileFileFor_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("factory");
        QTest::newRow("not in the list") << -1 << true;
        QTest::newRow("first factory") << 0 << true;
        QTest::newRow("last iPhone profile") << 4 << true;
        QTest::newRow("last factory") << FactoryProfileCount - 1 << true;
        QTest::newRow("first user") << FactoryProfileCount << false;
        QTest::newRow("later user") << 12 << false;
    }
    void profileFileFor()
    {
        QFETCH(int, position);
        QFETCH(bool, factory);
        // The file is chosen by position alone; no profile name is involved.
        QCOMPARE(ProfileFileFor(position), factory ? m_paths.FactoryProfileFile : m_paths.UserProfileFile);
    }

    void sectionInBothFiles_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("videoSize");
        QTest::newRow("not in the list reads the factory file") << -1 << "480*320";
        QTest::newRow("factory position") << 3 << "480*320";
        QTest::newRow("user position") << FactoryProfileCount << "320*240";
    }
    void sectionInBothFiles()
    {
        QFETCH(int, position);
        QFETCH(QString, videoSize);
        // The section name is matched without regard to case, so "shared (*.MP4)" finds [Shared
        // (*.mp4)]; position -1 or 3 gets 480*320 from the factory file, and FactoryProfileCount
        // gets 320*240 from the user file.
        QCOMPARE(ReadProfileSettings("shared (*.MP4)", position).VideoSize, videoSize);
        QCOMPARE(ReadProfileKey("Shared (*.mp4)", position, "VideoSize"), videoSize);
    }

    void missingProfileGivesDefaults_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("userFileExists");
        QTest::newRow("name not in the list") << -1 << true;
        QTest::newRow("user position, no such section") << 6 << true;
        QTest::newRow("user position, no user file") << 6 << false;
    }
    void missingProfileGivesDefaults()
    {
        QFETCH(int, position);
        QFETCH(bool, userFileExists);
        if (!userFileExists) {
            AppPaths p = m_paths;
            p.UserProfileFile = m_dir.filePath("data/profile/none.ini");
            SetPaths(p);
        }
        // The name is a section in neither file, so every field takes its key's default.
        const ProfileSettings s = ReadProfileSettings("Nowhere (*.mp4)", position);
        QCOMPARE(s.VideoSize, QString());
        QCOMPARE(s.FrameRate, QStringLiteral("Auto"));
        QCOMPARE(s.VideoCodec, QString());
        for (const QString &rate : {s.VBRH, s.VBRN, s.VBRL})
            QCOMPARE(rate, QStringLiteral("1200 kbps"));
        QCOMPARE(s.SampleRate, QStringLiteral("44100 Hz"));
        QCOMPARE(s.Channels, QStringLiteral("2 Channels Stereo"));
        QCOMPARE(s.AudioCodec, QString());
        for (const QString &rate : {s.ABRH, s.ABRN, s.ABRL})
            QCOMPARE(rate, QStringLiteral("128 kbps"));
        QCOMPARE(s.ResolutionMuti, QStringLiteral("F"));
    }

    // A key present with an empty value gives "", not the default.
    void presentButEmpty()
    {
        const ProfileSettings s = ReadProfileSettings("Mine (*.mp4)", FactoryProfileCount);
        QCOMPARE(s.VideoSize, QStringLiteral("640*480"));
        // VBRN is present but empty in the fixture; VBRH is absent and so falls back to 1200 kbps.
        QCOMPARE(s.VBRN, QString());
        // videoBitRate(1) gives the Normal value and videoBitRate(0) the High value, so the empty
        // VBRN and the defaulted VBRH both come through unchanged.
        QCOMPARE(s.videoBitRate(1), QString());
        QCOMPARE(s.VBRH, QStringLiteral("1200 kbps"));
        QCOMPARE(s.videoBitRate(0), QStringLiteral("1200 kbps"));
        // The fixture's empty AC= is what makes Channels empty, so Channels is read from the key
        // AC.
        QCOMPARE(s.Channels, QString());
        QCOMPARE(ReadProfileValue(m_paths.UserProfileFile, "Mine (*.mp4)", "VBRN", "1200 kbps", 100), QString());
    }

    void readLimit()
    {
        // A limit of n keeps at most n - 1 characters: a limit of 4 cuts 640*480 to "640".
        QCOMPARE(ReadProfileSettings("Mine (*.mp4)", FactoryProfileCount, 4).VideoSize, QStringLiteral("640"));
        // The limit cuts a default as well: with a limit of 2, "2 Channels Stereo" comes back as
        // "2".
        QCOMPARE(ReadProfileValue(m_paths.FactoryProfileFile, "Nowhere", "AC", "2 Channels Stereo", 2),
                 QStringLiteral("2"));
    }

    void bitRateKeys_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("audio");
        QTest::newRow("High") << 0 << "VBRH" << "ABRH";
        QTest::newRow("Normal") << 1 << "VBRN" << "ABRN";
        QTest::newRow("Low") << 2 << "VBRL" << "ABRL";
        // Level -1, with no level selected, gives the Low keys.
        QTest::newRow("none selected") << -1 << "VBRL" << "ABRL";
    }
    void bitRateKeys()
    {
        QFETCH(int, level);
        QFETCH(QString, video);
        QFETCH(QString, audio);
        QCOMPARE(VideoBitRateKey(level), video);
        QCOMPARE(AudioBitRateKey(level), audio);
        ProfileSettings s;
        // Each field holds its own key name, so the value returned shows which field the level
        // picked.
        s.VBRH = "VBRH", s.VBRN = "VBRN", s.VBRL = "VBRL";
        s.ABRH = "ABRH", s.ABRN = "ABRN", s.ABRL = "ABRL";
        QCOMPARE(s.videoBitRate(level), video);
        QCOMPARE(s.audioBitRate(level), audio);
    }

    void listUserProfiles()
    {
        // The names of the sections in the user file.
        QCOMPARE(ListUserProfiles(), (QStringList{"Mine (*.mp4)", "Shared (*.mp4)"}));
        AppPaths p = m_paths;
        p.UserProfileFile = m_dir.filePath("data/profile/none.ini");
        SetPaths(p);
        // A missing user file gives an empty list, not an error.
        QCOMPARE(ListUserProfiles(), QStringList());
    }

    void profilePosition()
    {
        QStringList list = FactoryProfileNames();
        list << "Mine (*.mp4)";
        // The name is matched without regard to case: "iphone mpeg-4 480P (*.MP4)" is found at
        // position 1, and the user profile appended after the factory names is found at
        // FactoryProfileCount.
        QCOMPARE(ProfilePosition(list, "iphone mpeg-4 480P (*.MP4)"), 1);
        QCOMPARE(ProfilePosition(list, "MINE (*.mp4)"), FactoryProfileCount);
        // A name without its "(*.mp4)" tail matches nothing, so the whole name must match.
        QCOMPARE(ProfilePosition(list, "Mine"), -1);
    }

    void libraryPathFor_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("underInstallDir");
        QTest::newRow("first factory") << 0 << "/Config/a.lib" << true;
        QTest::newRow("last factory") << FactoryProfileCount - 1 << "/Config/e.lib" << true;
        QTest::newRow("not in the list") << -1 << "/Config/a.lib" << true;
        QTest::newRow("user") << FactoryProfileCount << "/home/u/profile/Mine" << false;
        QTest::newRow("empty user value") << FactoryProfileCount + 2 << "" << false;
    }
    void libraryPathFor()
    {
        QFETCH(int, position);
        QFETCH(QString, value);
        QFETCH(bool, underInstallDir);
        // A factory position, or -1, puts InstallDir in front of the value; a user position keeps
        // the value as it is, even when it is empty.
        QCOMPARE(LibraryPathFor(position, value), underInstallDir ? m_paths.InstallDir + value : value);
    }

    void resolveLibraryPath()
    {
        // Reads the section's filename key and turns it into a path in the same way as
        // LibraryPathFor: the factory value gets InstallDir in front of it.
        QCOMPARE(ResolveLibraryPath("iPhone MPEG-4 480x320 (*.mp4)", 0, LibraryReadLimit),
                 m_paths.InstallDir + "/Config/a.lib");
        QCOMPARE(ResolveLibraryPath("Shared (*.mp4)", FactoryProfileCount, LibraryReadLimit), QStringLiteral("/home/u/profile/Shared"));
        // A user path longer than the limit allows comes back cut, so it names no file.
        QCOMPARE(ResolveLibraryPath("Shared (*.mp4)", FactoryProfileCount, 10), QStringLiteral("/home/u/p"));
    }

    void outputExt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        QTest::newRow("factory") << "iPhone MPEG-4 480x320 (*.mp4)" << ".mp4";
        QTest::newRow("user") << "holiday (*.avi)" << ".avi";
        QTest::newRow("longer extension") << "x (*.mpeg)" << ".mpeg";
        // A name without a "(*.ext)" tail gives an empty extension.
        QTest::newRow("no tail") << "iPhone MPEG-4 480x320" << "";
        // The extension runs from the dot up to the closing bracket, so "(*.)" gives just ".".
        QTest::newRow("tail without extension") << "x (*.)" << ".";
    }
    void outputExt()
    {
        QFETCH(QString, name);
        QFETCH(QString, ext);
        QCOMPARE(OutputExtOf(name), ext);
    }

    void qualityLevel_data()
    {
        QTest::addColumn<QString>("bitRate");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("level");
        QTest::newRow("above Normal") << "1500 kbps" << "1200 kbps" << "High";
        QTest::newRow("just above Normal") << "1201 kbps" << "1200 kbps" << "High";
        QTest::newRow("equal") << "1200 kbps" << "1200 kbps" << "Normal";
        QTest::newRow("below Normal") << "800 kbps" << "1200 kbps" << "Low";
        // Compared as text, "900" would sort above "1200"; compared as numbers, 900 is below 1200,
        // hence Low.
        QTest::newRow("compared as numbers") << "900 kbps" << "1200 kbps" << "Low";
        QTest::newRow("audio") << "160 kbps" << "128 kbps" << "High";
        // The character in front of "kbps" is taken for the blank.
        QTest::newRow("no blank before kbps") << "1200kbps" << "1200 kbps" << "Low";
    }
    void qualityLevel()
    {
        QFETCH(QString, bitRate);
        QFETCH(QString, normal);
        QFETCH(QString, level);
        QCOMPARE(QualityLevelText(QualityLevelOf(bitRate, normal)), level);
    }

    void qualityLevelFails_data()
    {
        QTest::addColumn<QString>("bitRate");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("message");
        // "Auto" has no "kbps", so the number taken from it is empty and converting '' fails.
        QTest::newRow("no kbps") << "Auto" << "1200 kbps" << "'' is not a valid integer value";
        QTest::newRow("no number") << " kbps" << "1200 kbps" << "'' is not a valid integer value";
        QTest::newRow("not a number") << "fast kbps" << "1200 kbps" << "'fast' is not a valid integer value";
        // An empty Normal rate fails in the same way, so both values are converted.
        QTest::newRow("Normal empty") << "128 kbps" << "" << "'' is not a valid integer value";
    }
    void qualityLevelFails()
    {
        QFETCH(QString, bitRate);
        QFETCH(QString, normal);
        QFETCH(QString, message);
        try {
            QualityLevelOf(bitRate, normal);
            QFAIL("no conversion error");
        } catch (const EConvertError &e) {
            // The message quotes the exact text that failed to convert.
            QCOMPARE(e.message(), message);
        }
    }

    // The Normal bit rate comes from the profile at the given position.
    void qualityLevelOfProfile()
    {
        // Position -1 reads the factory Shared section, where VBRN is 1500 kbps, so 1500 counts as
        // Normal. FactoryProfileCount reads the user Shared section, which has no VBRN, so the
        // default 1200 applies and 1500 counts as High.
        QCOMPARE(QualityLevelOf("1500 kbps", true, "Shared (*.mp4)", -1), QualityLevel::Normal);
        QCOMPARE(QualityLevelOf("1500 kbps", true, "Shared (*.mp4)", FactoryProfileCount), QualityLevel::High);
        // The user Shared section has no ABRN either, so the default of 128 kbps applies and 96
        // kbps counts as Low.
        QCOMPARE(QualityLevelOf("96 kbps", false, "Shared (*.mp4)", FactoryProfileCount), QualityLevel::Low);
        // Factory position 4 reads the factory Shared section, whose ABRN is present but empty, so
        // the Normal rate cannot be converted.
        QVERIFY_THROWS_EXCEPTION(EConvertError, QualityLevelOf("128 kbps", false, "Shared (*.mp4)", 4));
    }

    void keyTable()
    {
        const auto keys = ProfileKeys();
        // Sixteen keys, with filename first and ResolutionMuti fourteenth; the checks below read
        // the first fourteen.
        QCOMPARE(keys.size(), std::size_t(16));
        QCOMPARE(QString(keys[0].name), QStringLiteral("filename"));
        QCOMPARE(QString(keys[13].name), QStringLiteral("ResolutionMuti"));
        QCOMPARE(ProfileKeyDefault("vfr"), QStringLiteral("Auto"));
        QCOMPARE(ProfileKeyDefault("ABRL"), QStringLiteral("128 kbps"));
        // A key that is not in the table gives an empty default.
        QCOMPARE(ProfileKeyDefault("NoSuchKey"), QString());
    }

    // The delivered factory file: the names in order, every key of rows 1 to 14, values an
    // iPhone plays in the first five, and bounds and today's codecs in the four after them.
    void factoryFile()
    {
        const QString path = TestSupport::sourceDir() + "/data/Config/config.ini";
        const IniFile ini(path);
        QCOMPARE(ini.sectionNames(), FactoryProfileNames());
        QCOMPARE(FactoryProfileNames().size(), FactoryProfileCount);
        QFile delivered(TestSupport::binDir() + "/Config/config.ini");
        QVERIFY(delivered.open(QIODevice::ReadOnly));
        QFile source(path);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The copy delivered beside the binary must match the source file byte for byte.
        QCOMPARE(delivered.readAll(), source.readAll());

        const QString missing = QStringLiteral("<missing>");
        for (int i = 0; i < FactoryProfileCount; ++i) {
            const QString &name = FactoryProfileNames().at(i);
            for (const ProfileKey &key : ProfileKeys().first(14)) {
                // The default "<missing>" tells a key that is absent from a key that is present
                // but empty, and both are rejected.
                const QString value = ini.readString(name, key.name, missing, LibraryReadLimit);
                QVERIFY2(value != missing && !value.isEmpty(), qPrintable(name + ": " + key.name));
            }
            auto number = [&](const char *key, const char *unit) {
                // StrToInt throws EConvertError when a rate has no number before its unit, so a
                // malformed rate fails the test.
                return StrToInt(NumberBeforeUnit(ini.readString(name, key, "", 100), unit));
            };
            QVERIFY(number("VBRH", "kbps") > number("VBRN", "kbps"));
            QVERIFY(number("VBRN", "kbps") > number("VBRL", "kbps"));
            QVERIFY(number("ABRH", "kbps") > number("ABRN", "kbps"));
            QVERIFY(number("ABRN", "kbps") > number("ABRL", "kbps"));
            const QString filename = ini.readString(name, "filename", "", 100);
            QVERIFY(filename.startsWith("/Config/") && filename.endsWith(".lib"));
            // The profiles from the sixth on must let the size be chosen (ResolutionMuti T) and
            // use 48000 Hz; the codec and channel checks below apply only to the first five.
            if (i >= 5) {
                QVERIFY(ini.readString(name, "VideoSize", "", 100).startsWith(QChar(0x2264)));
                QCOMPARE(ini.readString(name, "ResolutionMuti", "", 100), QStringLiteral("T"));
                QCOMPARE(ini.readString(name, "ASR", "", 100), QStringLiteral("48000 Hz"));
                continue;
            }
            QVERIFY(QStringList({"h264", "mpeg4"}).contains(ini.readString(name, "VideoCodec", "", 100)));
            QCOMPARE(ini.readString(name, "AudioCodec", "", 100), QStringLiteral("libfaac"));
            QVERIFY(QStringList({"44100 Hz", "48000 Hz"}).contains(ini.readString(name, "ASR", "", 100)));
            QCOMPARE(ini.readString(name, "AC", "", 100), QStringLiteral("2 Channels Stereo"));
            QCOMPARE(OutputExtOf(name), QStringLiteral(".mp4"));
        }
        // The expected sizes of the first five profiles in order; only the fifth, Auto, lets the
        // size be chosen.
        const QStringList sizes{"480*320", "720*480", "640*360", "320*240", "Auto"};
        for (int i = 0; i < 5; ++i) {
            const QString &name = FactoryProfileNames().at(i);
            QCOMPARE(ini.readString(name, "VideoSize", "", 100), sizes.at(i));
            QCOMPARE(ini.readString(name, "ResolutionMuti", "", 100), QString(i == 4 ? "T" : "F"));
        }
        // The ninth factory profile writes .webm files.
        QCOMPARE(OutputExtOf(FactoryProfileNames().at(8)), QStringLiteral(".webm"));
    }
};

QTEST_GUILESS_MAIN(TestProfileStore)
#include "tst_profilestore.moc"
