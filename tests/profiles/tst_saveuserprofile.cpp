#include "base/paths.h"
#include "jobs/startrecord.h"
#include "base/inifile.h"
#include "jobs/profileselection.h"
#include "profiles/profilestore.h"
#include "profiles/saveuserprofile.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

using namespace Qt::Literals::StringLiterals;

// The user's side of the sequence, played from a script: the names typed (nothing: Cancel) and
// the answers to the replace question; what was shown is recorded.
struct ScriptedUser
{
    std::deque<std::optional<QString>> names;
    std::deque<bool> replaceAnswers;
    QStringList messages;
    QStringList questions;
    int namesAsked = 0;

    SaveAsPrompts prompts()
    {
        return SaveAsPrompts{
            [this]() -> std::optional<QString> {
                ++namesAsked;
                if (names.empty())
                    return std::nullopt;
                auto name = names.front();
                names.pop_front();
                return name;
            },
            [this](const QString &message) { messages << message; },
            [this](const QString &question) {
                questions << question;
                const bool yes = !replaceAnswers.empty() && replaceAnswers.front();
                if (!replaceAnswers.empty())
                    replaceAnswers.pop_front();
                return yes;
            },
        };
    }
};

// What the settings dialog's combo boxes hold when the user saves.
ProfileLibrary dialogState(const QString &videoSize, const QString &videoBitRate)
{
    ProfileLibrary l;
    l[LibraryCombo::Vresolution] = {{"Auto", "320*240", "640*480"}, -1, videoSize, true};
    l[LibraryCombo::VframeRate] = {{"Auto", "25"}, 1, "25", true};
    l[LibraryCombo::VBitRate] = {{"512 kbps", "900 kbps"}, 1, videoBitRate, true};
    l[LibraryCombo::Vencoder] = {{"h264", "mpeg4"}, 1, "mpeg4", true};
    l[LibraryCombo::Aencoder] = {{"libfaac"}, 0, "libfaac", true};
    l[LibraryCombo::AChannel] = {{"1 Channel Mono", "2 Channels Stereo"}, 0, "1 Channel Mono", true};
    l[LibraryCombo::AsampleRate] = {{"22050 Hz", "44100 Hz"}, 0, "22050 Hz", true};
    l[LibraryCombo::ABitRate] = {{"64 kbps", "96 kbps"}, 0, "64 kbps", false};
    return l;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below a folder with its contents, to see that nothing was written anywhere.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, it.fileInfo().isFile() ? fileBytes(path) : QByteArray("<folder>"));
    }
    return files;
}

const QByteArray UserFileBefore = "[Old (*.avi)]\nVideoSize=320*240\nVBRH=900 kbps\nResolutionMuti=T\n";

} // namespace

class TestSaveUserProfile : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    AppPaths m_paths;
    QStringList m_list;

private slots:
    // A fresh home for every test: the delivered factory profiles, an empty profile folder.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        QVERIFY(QDir(m_home->path()).mkpath("data/profile"));
        m_paths.InstallDir = TestSupport::binDir();
        m_paths.FactoryProfileFile = m_paths.InstallDir + "/Config/config.ini";
        m_paths.UserDataDir = m_home->filePath("data");
        m_paths.UserProfileDir = m_home->filePath("data/profile");
        m_paths.UserProfileFile = m_home->filePath("data/profile/userprofile.ini");
        m_paths.DestinationHistoryFile = m_home->filePath("data/profile/destination.ini");
        SetPaths(m_paths);
        m_list = FactoryProfileNames();
    }

    void saveAsNew_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("copied"); // the keys copied from the source, in file order
        QTest::newRow("factory profile")
            << 0 << "VBRH=1500 kbps\nVBRN=1200 kbps\nVBRL=800 kbps\nABRH=160 kbps\nABRN=128 kbps\nABRL=96 kbps\n";
        QTest::newRow("factory profile with a free size") << 4 << "VBRH=2500 kbps\nVBRN=1800 kbps\nVBRL=1200 kbps\n"
                                                                  "ABRH=192 kbps\nABRN=128 kbps\nABRL=96 kbps\n";
        // A missing bit rate copies as "", a missing ResolutionMuti as "F"; here "T" is present.
        QTest::newRow("user profile lacking keys") << FactoryProfileCount << "VBRH=900 kbps\nVBRN=\nVBRL=\nABRH=\nABRN=\nABRL=\n";
    }
    void saveAsNew()
    {
        QFETCH(int, source);
        QFETCH(QString, copied);
        QFile user(m_paths.UserProfileFile);
        QVERIFY(user.open(QIODevice::WriteOnly));
        user.write(UserFileBefore);
        user.close();
        m_list << ListUserProfiles();
        const QString sourceName = m_list.at(source);
        const QString muti = ReadProfileKey(sourceName, source, "ResolutionMuti");

        ScriptedUser script;
        script.names = {u"  Holiday clips "_s};
        const ProfileLibrary state = dialogState("400*300", "900 kbps");
        const SaveAsResult result = SaveUserProfile(sourceName, source, state, m_list, script.prompts());

        const QString name = source == FactoryProfileCount ? u"Holiday clips (*.avi)"_s : u"Holiday clips (*.mp4)"_s;
        QCOMPARE(result.outcome, SaveAsOutcome::SavedAsNew);
        QCOMPARE(result.profileName, name);
        QCOMPARE(result.position, FactoryProfileCount + 1);
        QCOMPARE(m_list, FactoryProfileNames() + (QStringList{"Old (*.avi)", name}));
        QVERIFY(script.messages.isEmpty());

        // The library beside the user file, named as typed without the blanks, no extension.
        const QString library = m_paths.UserProfileDir + "/Holiday clips";
        ProfileLibrary read;
        QString error;
        QVERIFY2(LoadProfileLibrary(library, read, &error), qPrintable(error));
        QVERIFY(read == state);
        // The sixteen keys in their order, the rest of the file as it was.
        QCOMPARE(QString::fromUtf8(fileBytes(m_paths.UserProfileFile)),
                 QString::fromUtf8(UserFileBefore) + "\n[" + name + "]\n" + copied
                     + "VideoSize=400*300\nVFR=25\nVideoCodec=mpeg4\nVBR=900 kbps\nAudioCodec=libfaac\n"
                       "ABR=64 kbps\nAC=1 Channel Mono\nASR=22050 Hz\nResolutionMuti=" + muti + "\nfilename=" + library + "\n");

        // A later start lists it, and a file added with it takes its settings.
        QCOMPARE(ListUserProfiles(), (QStringList{"Old (*.avi)", name}));
        TStartRecord job;
        ApplyProfileToRecord(job, name, FactoryProfileCount + 1, 0, 1);
        QCOMPARE(job.VideoSize.text(), u"400*300"_s);
        QCOMPARE(job.VideoCodec.text(), u"mpeg4"_s);
        QCOMPARE(job.FrameRate.text(), u"25"_s);
        QCOMPARE(job.Channels.text(), u"1 Channel Mono"_s);
        QCOMPARE(job.VideoBitRate.text(), ReadProfileKey(sourceName, source, "VBRH"));
        QCOMPARE(job.OutputExt.text(), name.endsWith("(*.avi)") ? u".avi"_s : u".mp4"_s);
        QCOMPARE(ResolveLibraryPath(name, FactoryProfileCount + 1, ProfileReadLimit), library);
    }

    // The same name again (letter case and blanks aside): Yes replaces values and library in
    // place, No asks for a name again and writes nothing.
    void replace_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No, then Cancel") << false;
    }
    void replace()
    {
        QFETCH(bool, yes);
        ScriptedUser first;
        first.names = {u"Trip"_s};
        QCOMPARE(SaveUserProfile(m_list.at(0), 0, dialogState("320*240", "512 kbps"), m_list, first.prompts()).outcome,
                 SaveAsOutcome::SavedAsNew);
        const auto before = snapshot(m_home->path());

        ScriptedUser again;
        again.names = {u" trip "_s};
        again.replaceAnswers = {yes};
        const ProfileLibrary second = dialogState("640*480", "900 kbps");
        const SaveAsResult result = SaveUserProfile(m_list.at(1), 1, second, m_list, again.prompts());

        QCOMPARE(again.questions, QStringList{u"Would you like to replace the existing profile   trip  ?"_s});
        QCOMPARE(m_list.size(), FactoryProfileCount + 1);
        if (!yes) {
            QCOMPARE(result.outcome, SaveAsOutcome::NothingSaved);
            QCOMPARE(again.namesAsked, 2);
            QCOMPARE(snapshot(m_home->path()), before);
            return;
        }
        QCOMPARE(result.outcome, SaveAsOutcome::Replaced);
        QCOMPARE(result.position, FactoryProfileCount);
        QCOMPARE(ListUserProfiles(), QStringList{u"Trip (*.mp4)"_s});
        // The one library file of that name, now with the new state.
        QCOMPARE(QDir(m_paths.UserProfileDir).entryList(QDir::Files), (QStringList{"Trip", "userprofile.ini"}));
        ProfileLibrary read;
        QVERIFY(LoadProfileLibrary(m_paths.UserProfileDir + "/Trip", read));
        QVERIFY(read == second);
        QCOMPARE(ReadProfileKey(u"Trip (*.mp4)"_s, FactoryProfileCount, "VideoSize"), u"640*480"_s);
        QCOMPARE(ReadProfileKey(u"Trip (*.mp4)"_s, FactoryProfileCount, "VBRN"), u"2000 kbps"_s); // from the new source
        QCOMPARE(ReadProfileKey(u"Trip (*.mp4)"_s, FactoryProfileCount, "filename"), m_paths.UserProfileDir + "/Trip");
    }

    // A user profile whose library file was deleted is saved as new, but listed only once.
    void savedAgainAfterLibraryDeleted()
    {
        for (int round = 0; round < 2; ++round) {
            ScriptedUser script;
            script.names = {u"Trip"_s};
            QCOMPARE(SaveUserProfile(m_list.at(0), 0, dialogState("Auto", "512 kbps"), m_list, script.prompts()).outcome,
                     SaveAsOutcome::SavedAsNew);
            QVERIFY(script.questions.isEmpty());
            QVERIFY(QFile::remove(m_paths.UserProfileDir + "/Trip"));
        }
        QCOMPARE(m_list.size(), FactoryProfileCount + 1);
        QCOMPARE(ListUserProfiles(), QStringList{u"Trip (*.mp4)"_s});
    }

    // A name that could leave the profile folder, open another section, not be read back whole,
    // or overwrite a factory profile or one of the program's files is refused with a message;
    // the name dialog comes back, and nothing at all is written.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString unsafe = UnsafeNameRefusal();
        QTest::newRow("slash") << "../../escape" << unsafe;
        QTest::newRow("folder below") << "sub/name" << unsafe;
        QTest::newRow("backslash") << "a\\b" << unsafe;
        QTest::newRow("dot dot") << ".." << unsafe;
        QTest::newRow("dot") << " . " << unsafe;
        QTest::newRow("opening bracket") << "[x" << unsafe;
        QTest::newRow("closing bracket") << "x]" << unsafe;
        QTest::newRow("equals sign") << "a=b" << unsafe;
        QTest::newRow("line feed") << "a\nb" << unsafe;
        QTest::newRow("carriage return") << "a\rb" << unsafe;
        QTest::newRow("tab") << "a\tb" << unsafe;
        QTest::newRow("star") << "a (*.avi)" << unsafe;
        QTest::newRow("300 characters") << QString(300, 'n') << LongNameRefusal();
        QTest::newRow("path too long to read back") << QString(90, 'n') << LongNameRefusal();
        QTest::newRow("factory name") << "iPhone MPEG-4 480x320" << FactoryNameRefusal();
        QTest::newRow("factory name, other case") << " custom IPHONE video " << FactoryNameRefusal();
        QTest::newRow("the user profile file") << "userprofile.ini" << ReservedNameRefusal();
        QTest::newRow("the history file") << "Destination.INI" << ReservedNameRefusal();
    }
    void refusedNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        const auto before = snapshot(m_home->path());
        ScriptedUser script;
        script.names = {typed, std::nullopt};
        const SaveAsResult result = SaveUserProfile(m_list.at(0), 0, dialogState("Auto", "512 kbps"), m_list, script.prompts());
        QCOMPARE(result.outcome, SaveAsOutcome::NothingSaved);
        QCOMPARE(script.messages, QStringList{message});
        QCOMPARE(script.namesAsked, 2);
        QVERIFY(script.questions.isEmpty());
        QCOMPARE(m_list, FactoryProfileNames());
        QCOMPARE(snapshot(m_home->path()), before);
    }

    // After a refusal the user types another name, which saves.
    void refusedThenSaved()
    {
        ScriptedUser script;
        script.names = {u"iPhone MPEG-4 480P"_s, u"Mine"_s};
        const SaveAsResult result = SaveUserProfile(m_list.at(1), 1, dialogState("Auto", "512 kbps"), m_list, script.prompts());
        QCOMPARE(script.messages, QStringList{FactoryNameRefusal()});
        QCOMPARE(result.outcome, SaveAsOutcome::SavedAsNew);
        QCOMPARE(result.profileName, u"Mine (*.mp4)"_s);
        QCOMPARE(ListUserProfiles(), QStringList{u"Mine (*.mp4)"_s});
    }

    // Cancel, or a name of blanks only: the sequence ends without a word.
    void nothingTyped_data()
    {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::newRow("Cancel") << std::optional<QString>();
        QTest::newRow("blanks") << std::optional<QString>(u"   "_s);
    }
    void nothingTyped()
    {
        QFETCH(std::optional<QString>, typed);
        ScriptedUser script;
        script.names = {typed, u"never asked"_s};
        const auto before = snapshot(m_home->path());
        QCOMPARE(SaveUserProfile(m_list.at(0), 0, dialogState("Auto", "512 kbps"), m_list, script.prompts()).outcome,
                 SaveAsOutcome::NothingSaved);
        QCOMPARE(script.namesAsked, 1);
        QVERIFY(script.messages.isEmpty());
        QCOMPARE(snapshot(m_home->path()), before);
    }

    // A library file that cannot be written: its message, and no key is written.
    void libraryCannotBeWritten()
    {
        QVERIFY(QDir(m_paths.UserProfileDir).removeRecursively());
        ScriptedUser script;
        script.names = {u"Trip"_s};
        QCOMPARE(SaveUserProfile(m_list.at(0), 0, dialogState("Auto", "512 kbps"), m_list, script.prompts()).outcome,
                 SaveAsOutcome::NothingSaved);
        QCOMPARE(script.messages.size(), 1);
        QVERIFY2(script.messages.at(0).startsWith(u"Cannot create file \"%1/Trip\". "_s.arg(m_paths.UserProfileDir)),
                 qPrintable(script.messages.at(0)));
        QVERIFY(!QFile::exists(m_paths.UserProfileFile));
        QCOMPARE(m_list, FactoryProfileNames());
    }
};

QTEST_GUILESS_MAIN(TestSaveUserProfile)
#include "tst_saveuserprofile.moc"
