/*
 * Drives the main window's advanced settings dialog and its save-as name dialog through a
 * FormFixture, and checks what ends up in the job list, in userprofile.ini and in the profile
 * library files. Before each test, init writes one user profile, "Mine (*.mkv)", into a fresh
 * profile folder and starts the window. The tests then add rows and press the settings button.
 * openSettings posts a zero-delay timer before the click, so a callback runs inside the dialog's
 * modal loop. NameAnswers, installed on the dialog's save-as window, answers each name prompt the
 * same way. The last two tests run real conversions and read the results back with ffprobe.
 */
#include "formfixture.h"

#include "base/clocktext.h"
#include "base/inifile.h"
#include "jobs/conversionrun.h"
#include "profiles/profilelibrary.h"
#include "profiles/saveuserprofile.h"
#include "ui/saveaswindow.h"
#include "ui/settingwindow.h"
#include "widgets/dialogparts.h"
#include "widgets/skintitlebar.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

// Answers the name dialog each time it shows: the next name is typed and Enter pressed, or
// Cancel is pressed for an empty slot (and once the answers are used up). It notes what the
// field held when the dialog showed and whether the field had the focus.
class NameAnswers : public QObject
{
public:
    // Replies are used front first. std::nullopt means press Cancel instead of entering a name.
    QList<std::optional<QString>> answers;
    // Holds what profileEdit1 contained each time the dialog showed, before any answer was typed,
    // in show order.
    QStringList shown;
    // It is ANDed on every show, so a single show without focus in the field leaves it false until
    // init sets it back.
    bool focusInField = true;
    // Empty by default. keyboardAndNames sets it to its focus walk so the walk also covers the
    // name dialog.
    std::function<void(TsaveasFrm *)> inspect; // runs first, while the dialog is up

    // Installing the same filter again only moves it to the front.
    void attach(TsaveasFrm *dialog) { dialog->installEventFilter(this); }

protected:
    // The Show event arrives before the dialog is usable. The zero-delay timer defers answer to a
    // later pass of the event loop. Returning false lets the dialog handle the event itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *dialog = static_cast<TsaveasFrm *>(watched);
            // The dialog is the timer's context object, so the queued call is dropped if the
            // dialog is destroyed first.
            QTimer::singleShot(0, dialog, [this, dialog] { answer(dialog); });
        }
        return false;
    }

private:
    void answer(TsaveasFrm *dialog)
    {
        shown << dialog->profileEdit1->text();
        focusInField = focusInField && dialog->focusWidget() == dialog->profileEdit1;
        if (inspect)
            inspect(dialog);
        // Once the list runs out, every further show gets Cancel, which ends any loop in which the
        // dialog asks again.
        const std::optional<QString> name = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (!name) {
            dialog->cancelBtn->click();
            return;
        }
        dialog->profileEdit1->setText(*name);
        // Uses Return in the field rather than the OK button, so accepting by keyboard is
        // exercised on every answer.
        QTest::keyClick(dialog->profileEdit1, Qt::Key_Return);
    }
};

// Holds the width, height and bit rate of the first video stream. All three stay zero when ffprobe
// reports no stream.
struct Probe
{
    int width = 0, height = 0;
    qint64 videoBitRate = 0;
};

// Asks ffprobe for JSON about stream v:0. ffprobe reports bit_rate as a string, hence
// toString().toLongLong(), which gives 0 for a missing value. If the process fails or times out
// after 20 s, the output is empty, "streams" is empty and the result is all zeros.
Probe ffprobe(const QString &file)
{
    QProcess p;
    p.start(u"ffprobe"_s, {u"-v"_s, u"error"_s, u"-select_streams"_s, u"v:0"_s, u"-show_entries"_s,
                           u"stream=width,height,bit_rate"_s, u"-of"_s, u"json"_s, file});
    p.waitForFinished(20000);
    const QJsonArray streams = QJsonDocument::fromJson(p.readAllStandardOutput()).object()["streams"_L1].toArray();
    if (streams.isEmpty())
        return {};
    const QJsonObject s = streams.first().toObject();
    return {s["width"_L1].toInt(), s["height"_L1].toInt(), s["bit_rate"_L1].toString().toLongLong()};
}

// Lists every entry below root, including directories and hidden and system entries, recursively.
// Sorting makes two snapshots comparable whatever order the iterator returns them in.
QStringList filesBelow(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

// The advanced settings dialog and the save-as dialog, opened from the main window on rows of
// its list, with the factory profiles and library files of the program folder.
class TestSettingDialog : public QObject
{
    Q_OBJECT
private:
    // Owns the main window, job list, profile folder and captured message texts. init renews it
    // for every test.
    FormFixture f;
    // This is the output folder typed into pathdir. addRows places each destination path inside
    // it.
    QString m_out;
    // A member outlives each test function, so init clears its answers, shown texts, focus flag
    // and inspect callback.
    NameAnswers m_names;
    // Serves as the section name in userprofile.ini. The dialog lists it after the factory
    // profiles.
    const QString userProfile = u"Mine (*.mkv)"_s;

    // Returns a reference into the job list, so it must not be held across changes to the list.
    const TStartRecord &job(int row) { return f.jobs()->record(row); }
    // Joins eleven job fields with '|' in a fixed order: profile, extension, size, frame rate,
    // video codec, video rate, sample rate, channels, audio codec, audio rate and output file. One
    // string comparison then covers a whole row.
    QString settings(int row)
    {
        const TStartRecord &r = job(row);
        return QStringList{r.ProfileName, r.OutputExt, r.VideoSize, r.FrameRate, r.VideoCodec, r.VideoBitRate,
                           r.SampleRate, r.Channels, r.AudioCodec, r.AudioBitRate, r.OutputFile}
            .join('|'_L1);
    }
    // Gives the profile box text followed by each library box in LibraryCombo order. An empty
    // field means that box has nothing selected, e.g. "Mine (*.mkv)|160*120|15||mpeg4|…" has no
    // video rate.
    static QString shown(const TSettingFrm *d)
    {
        QStringList texts{d->profileComBox->currentText()};
        for (int i = 0; i < LibraryComboCount; ++i)
            texts << d->combo(LibraryCombo(i))->currentText();
        return texts.join('|'_L1);
    }
    // setCurrentIndex alone does not emit activated, which Qt sends only for user picks. Emitting
    // it lets the dialog react as it would to a user choice. A missing text fails the test and
    // returns before the box is touched.
    static void choose(QComboBox *box, const QString &text)
    {
        const int at = box->findText(text);
        QVERIFY2(at >= 0, qPrintable(text));
        box->setCurrentIndex(at);
        emit box->activated(at);
    }
    // Row r gets source /src/clip<r>.avi and destination clip<r>.mp4 in m_out. By default every
    // row uses the first factory profile.
    void addRows(int count, const QString &profile = FactoryProfileNames().at(0))
    {
        for (int r = 0; r < count; ++r)
            f.addRow(u"/src/clip%1.avi"_s.arg(r), m_out + u"/clip%1.mp4"_s.arg(r), u"00:00:04"_s, profile);
    }

    // Presses the settings button; `whileOpen` runs inside the dialog's modal loop, which is left
    // with Cancel afterwards unless `whileOpen` closed it. False when the dialog did not open.
    bool openSettings(const std::function<void(TSettingFrm *)> &whileOpen)
    {
        bool ran = false;
        // The timer has to be queued before the click, because the settings button runs the dialog
        // modally and returns only after it closes. The lambda captures locals by reference, so it
        // has to run before openSettings returns.
        QTimer::singleShot(0, f.form.get(), [&] {
            // When the click opened no settings dialog, the cast yields null and ran stays false.
            auto *d = qobject_cast<TSettingFrm *>(QApplication::activeModalWidget());
            if (!d)
                return;
            ran = true;
            // Attached on every opening, so prompts from this dialog's save-as window are
            // answered.
            m_names.attach(d->saveasFrm());
            whileOpen(d);
            if (d->isVisible())
                d->BitBtn3->click();
        });
        f.form->settingBtn->click();
        if (!ran) // the timer must not fire later, inside another test's dialog
            QCoreApplication::processEvents();
        return ran;
    }

    // A user profile "Mine (*.mkv)" whose library lists its own sizes and leaves the size box
    // disabled; `resolutionMuti` goes into its section.
    QString writeUserProfile(const QString &resolutionMuti = u"F"_s)
    {
        ProfileLibrary lib;
        // Each entry holds the item list, the selected index, that item's text and whether the box
        // is enabled. Only the size box is false here.
        lib[LibraryCombo::Vresolution] = {{u"Auto"_s, u"160*120"_s, u"320*240"_s}, 1, u"160*120"_s, false};
        lib[LibraryCombo::VframeRate] = {{u"Auto"_s, u"15"_s}, 1, u"15"_s, true};
        lib[LibraryCombo::VBitRate] = {{u"300 kbps"_s, u"600 kbps"_s}, 0, u"300 kbps"_s, true};
        lib[LibraryCombo::Vencoder] = {{u"mpeg4"_s}, 0, u"mpeg4"_s, true};
        lib[LibraryCombo::Aencoder] = {{u"libfaac"_s}, 0, u"libfaac"_s, true};
        lib[LibraryCombo::AChannel] = {{u"1 Channel Mono"_s}, 0, u"1 Channel Mono"_s, true};
        lib[LibraryCombo::AsampleRate] = {{u"22050 Hz"_s}, 0, u"22050 Hz"_s, true};
        // The selected 64 kbps is the reference for the audio quality level:
        // okWritesSelectedJobsCancelNothing expects 48 kbps to show as Low.
        lib[LibraryCombo::ABitRate] = {{u"48 kbps"_s, u"64 kbps"_s}, 1, u"64 kbps"_s, true};
        const QString libPath = f.profileDir() + u"/Mine"_s;
        // Returns an empty string if the library cannot be saved, which init treats as a failure.
        if (!SaveProfileLibrary(libPath, lib))
            return {};
        IniFile ini(f.profileDir() + u"/userprofile.ini"_s);
        // VBRN and ABRN are the rates the main window's quality boxes name Normal. "filename" ties
        // the section to the library file. "T" for ResolutionMuti opens the size box.
        const std::pair<const char *, QString> keys[]{
            {"VBRN", u"600 kbps"_s}, {"ABRN", u"64 kbps"_s}, {"ResolutionMuti", resolutionMuti}, {"filename", libPath}};
        for (const auto &[key, value] : keys)
            ini.writeString(userProfile, QLatin1String(key), value);
        return libPath;
    }

private slots:
    // The user profile is written before start, so the window that starts reads it when loading
    // its profile list.
    void init()
    {
        f.renew();
        QVERIFY(QDir().mkpath(f.profileDir()));
        QVERIFY(!writeUserProfile().isEmpty());
        f.start();
        m_out = f.folder(u"out"_s);
        f.form->pathdir->setText(m_out);
        m_names.answers.clear();
        m_names.shown.clear();
        m_names.focusInField = true;
        m_names.inspect = {};
    }
    // Stops the window after each test, so the next init starts from a renewed fixture.
    void cleanup() { f.stop(); }

    void needsSelection_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("opens");
        QTest::newRow("empty list") << 0 << QList<int>{} << false;
        QTest::newRow("two rows, none selected") << 2 << QList<int>{} << false;
        QTest::newRow("one row, none selected: it is selected") << 1 << QList<int>{} << true;
        QTest::newRow("second of three selected") << 3 << QList<int>{1} << true;
    }
    // Zero rows, or several rows with none selected, give the refusal message and no dialog. With
    // one row and no selection, that row gets selected and the dialog opens.
    void needsSelection()
    {
        QFETCH(int, rows);
        QFETCH(QList<int>, selected);
        QFETCH(bool, opens);
        addRows(rows);
        f.select(selected);
        QCOMPARE(openSettings([](TSettingFrm *) {}), opens);
        // The refusal message has to be the only message shown, and no message may appear when the
        // dialog opens.
        QCOMPARE(f.messageTexts(), opens ? QStringList() : QStringList{u"First select a file(s)!"_s});
        if (opens)
            QVERIFY(!SelectedRows(f.form->selection()).isEmpty());
    }

    void showsFirstSelectedJob_data()
    {
        QTest::addColumn<QString>("videoBitRate");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("expected");
        // The library's own size and encoders stay; the job's rates and channels are selected.
        QTest::newRow("values in the lists, other letter case")
            << u"600 KBPS"_s << u"1 channel mono"_s << u"Mine (*.mkv)|160*120|15|600 kbps|mpeg4|libfaac|1 Channel Mono|22050 Hz|48 kbps"_s;
        QTest::newRow("values not in the lists: nothing selected")
            << u"999 kbps"_s << u"5.1"_s << u"Mine (*.mkv)|160*120|15||mpeg4|libfaac||22050 Hz|48 kbps"_s;
    }
    void showsFirstSelectedJob()
    {
        QFETCH(QString, videoBitRate);
        QFETCH(QString, channels);
        QFETCH(QString, expected);
        // Only row 1, the first selected row, gets the user profile and known values. Its values,
        // not those of row 2, are expected in the boxes.
        addRows(3);
        f.jobs()->changeRecord(1, [&](TStartRecord &j) {
            j.ProfileName = userProfile;
            j.VideoBitRate = videoBitRate;
            j.Channels = channels;
            j.FrameRate = u"15"_s;
            j.SampleRate = u"22050 Hz"_s;
            j.AudioBitRate = u"48 kbps"_s;
        });
        f.select({1, 2});
        // Fixes the window's origin at 120,60 so the dialog's expected position can be computed
        // from it.
        f.form->move(120, 60);
        QVERIFY(openSettings([&](TSettingFrm *d) {
            QCOMPARE(shown(d), expected);
            QCOMPARE(d->ProfileList(), FactoryProfileNames() + QStringList{userProfile});
            QVERIFY(!d->VresolutionCombox->isEnabled()); // as the library file leaves it
            // Fixed size, centred over the main window, 94 pixels below its top.
            QCOMPARE(d->minimumSize(), d->maximumSize());
            QCOMPARE(d->pos(), QPoint(120 + (795 - d->width()) / 2, 60 + 94));
        }));
    }

    void okWritesSelectedJobsCancelNothing_data()
    {
        QTest::addColumn<int>("closing"); // 0 OK, 1 Cancel, 2 the close box, 3 Escape
        QTest::newRow("OK") << 0;
        QTest::newRow("Cancel") << 1;
        QTest::newRow("close box") << 2;
        QTest::newRow("Escape") << 3;
    }
    void okWritesSelectedJobsCancelNothing()
    {
        QFETCH(int, closing);
        const bool ok = closing == 0;
        // All rows start on factory profile 1, and row 1 is moved to profile 3, so the two
        // selected rows begin from different profiles.
        addRows(3, FactoryProfileNames().at(1));
        f.jobs()->changeRecord(1, [&](TStartRecord &j) { j.ProfileName = FactoryProfileNames().at(3); });
        FormFixture::touch(m_out + u"/clip1.mkv"_s); // the new name clashes for the second row
        f.select({0, 1});
        const QStringList before{settings(0), settings(1), settings(2)};
        QVERIFY(openSettings([&](TSettingFrm *d) {
            choose(d->profileComBox, userProfile);
            choose(d->VBitRateCombox, u"600 kbps"_s);
            choose(d->ABitRateCombox, u"48 kbps"_s);
            // Each case closes the dialog a different way. Only OK may write the rows.
            if (closing == 0)
                d->okBtn->click();
            else if (closing == 1)
                d->BitBtn3->click();
            else if (closing == 2)
                d->findChild<TSkinTitleBar *>()->findChild<TPictureButton *>()->click();
            else if (closing == 3)
                QTest::keyClick(d->VBitRateCombox, Qt::Key_Escape);
            // Every way of closing must hide the dialog itself, before openSettings would press
            // Cancel.
            QVERIFY(!d->isVisible());
        }));
        QCOMPARE(settings(2), before[2]); // not selected
        if (!ok) {
            // After any close other than OK, both selected rows are unchanged and the main profile
            // box stays on its first entry.
            QCOMPARE(QStringList({settings(0), settings(1)}), before.mid(0, 2));
            QCOMPARE(f.form->profileBox->currentIndex(), 0);
            return;
        }
        // Channels, codecs, size and frame rate come from the Mine library. The extension turns to
        // .mkv, so clip0.mkv is free, while the existing clip1.mkv gets "(new)".
        const QString common = u"Mine (*.mkv)|.mkv|160*120|15|mpeg4|600 kbps|22050 Hz|1 Channel Mono|libfaac|48 kbps|"_s;
        QCOMPARE(settings(0), common + m_out + u"/clip0.mkv"_s);
        QCOMPARE(settings(1), common + m_out + u"/clip1(new).mkv"_s);
        // The destination column shows only the file name of the new output path.
        QCOMPARE(f.jobs()->text(1, JobList::DestinationColumn), u"clip1(new).mkv"_s);
        QCOMPARE(f.form->profileBox->currentText(), userProfile);
        // 600 kbps is the profile's Normal rate, 48 kbps lies below its 64 kbps.
        QCOMPARE(f.form->VQualityBtn->currentText(), u"Normal"_s);
        QCOMPARE(f.form->AQualityBtn->currentText(), u"Low"_s);
    }

    void okKeepsOutputWhenExtensionStays()
    {
        addRows(1);
        const QString output = job(0).OutputFile;
        // Because the output already exists, any rebuilt path would carry "(new)". Getting the
        // exact old path back shows it was kept.
        FormFixture::touch(output); // a new path would be "(new)"
        QVERIFY(openSettings([&](TSettingFrm *d) {
            choose(d->profileComBox, FactoryProfileNames().at(4));
            d->VresolutionCombox->setFocus();
            // Selects the current text so the keys typed next replace it instead of appending.
            d->VresolutionCombox->lineEdit()->selectAll();
            QTest::keyClicks(d->VresolutionCombox, u"200*150"_s); // a size typed by hand
            QTest::keyClick(d->VresolutionCombox, Qt::Key_Return); // and Enter is OK
            QVERIFY(!d->isVisible());
        }));
        QCOMPARE(job(0).ProfileName.text(), FactoryProfileNames().at(4));
        QCOMPARE(job(0).VideoSize.text(), u"200*150"_s);
        QCOMPARE(job(0).OutputFile.text(), output);
    }

    void defaultRestoresProfileSettings()
    {
        addRows(1);
        // Rewrites the user profile with ResolutionMuti "T". The library file stays as init wrote
        // it, with the size box disabled.
        QVERIFY(writeUserProfile(u"T"_s).size());
        f.jobs()->changeRecord(0, [&](TStartRecord &j) { j.ProfileName = userProfile; });
        const QString before = settings(0);
        QVERIFY(openSettings([&](TSettingFrm *d) {
            const QString own = u"Mine (*.mkv)|160*120|15|300 kbps|mpeg4|libfaac|1 Channel Mono|22050 Hz|64 kbps"_s;
            choose(d->profileComBox, userProfile); // ResolutionMuti "T" opens the size box
            QVERIFY(d->VresolutionCombox->isEnabled());
            QCOMPARE(shown(d), own);
            // These three edits move the boxes away from the library values, so Default has
            // something to restore.
            d->VresolutionCombox->setEditText(u"320*240"_s);
            choose(d->VBitRateCombox, u"600 kbps"_s);
            choose(d->AChannelCombox, u"1 Channel Mono"_s);
            // Default reloads the library's values and its enabled flags. The dialog stays open.
            d->defaultBtn->click();
            QVERIFY(d->isVisible());
            QCOMPARE(shown(d), own);
            QVERIFY(!d->VresolutionCombox->isEnabled()); // the library file's flag decides again
        }));
        QCOMPARE(settings(0), before); // closed with Cancel
        QVERIFY(f.messageTexts().isEmpty());
    }

    void libraryFaults_data()
    {
        QTest::addColumn<QByteArray>("content"); // "" = no file at all
        QTest::addColumn<bool>("atOpening");
        QTest::addColumn<QString>("message");
        // The two texts differ in wording and are compared exactly. Only the load made while
        // opening uses the first one.
        const QString missingAtOpen = u"Can't found  library file for selected profile!"_s;
        const QString missingInDialog = u"Cannot found  library file for selected profile!"_s;
        QTest::newRow("missing, at opening") << QByteArray() << true << missingAtOpen;
        QTest::newRow("cut short, at opening") << QByteArray("cut") << true << u"Stream read error"_s;
        QTest::newRow("foreign, at opening") << QByteArray("foreign") << true << u"Invalid stream format"_s;
        QTest::newRow("missing, chosen in the dialog") << QByteArray() << false << missingInDialog;
        QTest::newRow("cut short, chosen in the dialog") << QByteArray("cut") << false << u"Stream read error"_s;
        QTest::newRow("foreign, chosen in the dialog") << QByteArray("foreign") << false << u"Invalid stream format"_s;
    }
    // Reads back the library file that init wrote, deletes it, and writes a damaged version unless
    // the row wants the file missing.
    void libraryFaults()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, atOpening);
        QFETCH(QString, message);
        const QString libPath = f.profileDir() + u"/Mine"_s;
        QFile lib(libPath);
        QVERIFY(lib.open(QIODevice::ReadOnly));
        const QByteArray whole = lib.readAll();
        lib.close();
        QFile::remove(libPath);
        if (!content.isEmpty()) {
            QVERIFY(lib.open(QIODevice::WriteOnly));
            // Cut inside the sixth record: five boxes would already have been read.
            lib.write(content == "cut" ? whole.left(whole.indexOf("AChannelCombox") + 20)
                                       : QByteArray("[VresolutionCombox]\nItems=Auto\n"));
            lib.close();
        }
        addRows(1);
        // When atOpening is set, the job already uses the user profile, so loading fails while the
        // dialog opens: it never shows and the message appears afterwards. Otherwise the dialog
        // opens on a factory profile and the error comes when the user profile is chosen inside
        // it.
        if (atOpening)
            f.jobs()->changeRecord(0, [&](TStartRecord &j) { j.ProfileName = userProfile; });
        const QString before = settings(0);
        const bool opened = openSettings([&](TSettingFrm *d) {
            const QString defaults = shown(d);
            choose(d->profileComBox, userProfile);
            QCOMPARE(f.messageTexts(), QStringList{message});
            QCOMPARE(shown(d).section('|'_L1, 1), defaults.section('|'_L1, 1)); // the boxes keep their state
            QVERIFY(d->isVisible());
        });
        QCOMPARE(opened, !atOpening);
        if (atOpening)
            QCOMPARE(f.messageTexts(), QStringList{message});
        // In every row the job is left as it was.
        QCOMPARE(settings(0), before);
    }

    void saveAsNewThenFreshStart()
    {
        const QString clip = f.path(u"clip.mp4"_s);
        QVERIFY(QFile::copy(TestSupport::fixture(u"av_640x480.mp4"_s), clip));
        // A real file is added, so the job's profile and extension come from the main window's
        // current selection.
        f.addFiles({clip});
        QCOMPARE(f.jobs()->rowCount(), 1);
        const QString before = settings(0);
        // Blanks around the name are trimmed, and the current extension is appended in the listed
        // name "Trip (*.mp4)".
        m_names.answers = {u"  Trip "_s};
        QVERIFY(openSettings([&](TSettingFrm *d) {
            choose(d->VBitRateCombox, u"800 kbps"_s);
            choose(d->AsampleRateCombox, u"22050 Hz"_s);
            choose(d->AChannelCombox, u"1 Channel Mono"_s);
            d->saveasBtn->click();
            QVERIFY(d->isVisible());
            QCOMPARE(d->profileComBox->currentText(), u"Trip (*.mp4)"_s);
            QCOMPARE(d->AsampleRateCombox->currentText(), u"22050 Hz"_s); // what the user set stays
        })); // and Cancel
        // The name dialog opened once, with a single blank in its field and the focus in that
        // field.
        QCOMPARE(m_names.shown, QStringList{u" "_s});
        QVERIFY(m_names.focusInField);
        QCOMPARE(settings(0), before);
        // The list holds the factory profiles, Mine and Trip, in that order.
        QCOMPARE(f.form->profileBox->count(), FactoryProfileCount + 2);
        QCOMPARE(f.form->profileBox->itemText(FactoryProfileCount + 1), u"Trip (*.mp4)"_s);
        QCOMPARE(f.form->profileBox->currentIndex(), 0); // the old selection stays

        // A fresh start in the same home lists it; a file added with it takes its settings.
        f.stop();
        // Restarting keeps the same profile folder. pathdir must be set again because the window
        // is new.
        f.start();
        f.form->pathdir->setText(m_out);
        QCOMPARE(f.form->profileBox->itemText(FactoryProfileCount + 1), u"Trip (*.mp4)"_s);
        f.form->profileBox->setCurrentIndex(FactoryProfileCount + 1);
        f.addFiles({clip});
        QCOMPARE(f.jobs()->rowCount(), 1);
        // The quality levels keep the source profile's rates; the dialog's choices are its own.
        QCOMPARE(settings(0), u"Trip (*.mp4)|.mp4|480*320|Auto|h264|1200 kbps|22050 Hz|1 Channel Mono|libfaac|128 kbps|"_s
                                  + m_out + u"/clip.mp4"_s);
        QVERIFY(openSettings([&](TSettingFrm *d) {
            QCOMPARE(d->profileComBox->currentIndex(), FactoryProfileCount + 1);
            // The new profile's video rate list ends at 2500 kbps.
            QCOMPARE(d->VBitRateCombox->itemText(d->VBitRateCombox->count() - 1), u"2500 kbps"_s);
            QCOMPARE(d->AChannelCombox->currentText(), u"1 Channel Mono"_s);
        }));
    }

    void replaceAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes replaces") << true;
        QTest::newRow("No asks for a name again") << false;
    }
    void replaceAsks()
    {
        QFETCH(bool, yes);
        addRows(1);
        f.jobs()->changeRecord(0, [&](TStartRecord &j) { j.ProfileName = userProfile; });
        const QString ini = f.profileDir() + u"/userprofile.ini"_s;
        m_names.answers = {u"mine"_s, std::nullopt}; // the file "Mine" exists: letter case aside
        // This is the reply the fixture gives to the replace question.
        f.answers = {yes ? QMessageBox::Yes : QMessageBox::No};
        f.form->move(30, 40);
        // Auto differs from the library's 15, so the VFR key in the ini shows whether the profile
        // was overwritten.
        QVERIFY(openSettings([&](TSettingFrm *d) {
            choose(d->VframeRateCombox, u"Auto"_s);
            d->saveasBtn->click();
        }));
        QCOMPARE(f.messageTexts(), QStringList{ReplaceQuestion(u"mine"_s)});
        // On No the name dialog opens again with "mine" in its field. The nullopt answer then
        // cancels it.
        QCOMPARE(m_names.shown, yes ? QStringList({u" "_s}) : QStringList({u" "_s, u"mine"_s}));
        // One entry in the list either way; on Yes the profile's values are the dialog's.
        QCOMPARE(f.form->profileBox->count(), FactoryProfileCount + 1);
        // "-" is the fallback ReadProfileValue returns when VFR is absent, which happens on No.
        QCOMPARE(ReadProfileValue(ini, userProfile, u"VFR"_s, u"-"_s, 100), yes ? u"Auto"_s : u"-"_s);
        // No second section is added for "mine", whichever way the question was answered.
        QCOMPARE(IniFile(ini).sectionNames(), QStringList{userProfile});
    }

    void hostileNamesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("climbs out") << u"../../escape"_s << UnsafeNameRefusal();
        QTest::newRow("dot dot") << u".."_s << UnsafeNameRefusal();
        QTest::newRow("brackets") << u"x] [y"_s << UnsafeNameRefusal();
        QTest::newRow("equals") << u"a=b"_s << UnsafeNameRefusal();
        QTest::newRow("line break") << u"a\nb"_s << UnsafeNameRefusal();
        // An overlong name gets a message of its own, separate from the refusal for unsafe
        // characters.
        QTest::newRow("300 characters") << QString(300, 'n'_L1) << LongNameRefusal();
    }
    void hostileNamesRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        addRows(1);
        // The snapshots of all files and of the ini bytes show that a refused name creates,
        // removes or changes nothing. The ini snapshot is empty when the file cannot be opened.
        const QStringList filesBefore = filesBelow(f.path());
        const QByteArray iniBefore = [&] {
            QFile ini(f.profileDir() + u"/userprofile.ini"_s);
            return ini.open(QIODevice::ReadOnly) ? ini.readAll() : QByteArray();
        }();
        // The refused name is answered first. After the refusal the dialog asks again and gets
        // Cancel.
        m_names.answers = {name, std::nullopt};
        QVERIFY(openSettings([&](TSettingFrm *d) {
            d->saveasBtn->click();
            // Both the profile list and the ProfilesChanged flag stay as they were after the
            // refusal.
            QCOMPARE(d->profileComBox->count(), FactoryProfileCount + 1);
            QVERIFY(!d->ProfilesChanged);
        }));
        QCOMPARE(f.messageTexts(), QStringList{message});
        QCOMPARE(m_names.shown.size(), 2); // asked again after the refusal
        QCOMPARE(filesBelow(f.path()), filesBefore);
        QFile ini(f.profileDir() + u"/userprofile.ini"_s);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QCOMPARE(ini.readAll(), iniBefore);
    }

    void keyboardAndNames_data()
    {
        QTest::addColumn<bool>("nameDialog");
        QTest::newRow("settings") << false;
        QTest::newRow("save as") << true;
    }
    void keyboardAndNames()
    {
        QFETCH(bool, nameDialog);
        addRows(1);
        QStringList visited, unnamed, labelsWithoutBuddy;
        // Activates the dialog and waits until it is the active window. It then records labels of
        // this window, other than titleCaption, that lack a buddy.
        const auto walk = [&](QDialog *d) {
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            QTRY_COMPARE(QApplication::activeWindow(), d);
            for (QLabel *l : d->findChildren<QLabel *>())
                if (l->window() == d && l->objectName() != "titleCaption"_L1 && !l->buddy())
                    labelsWithoutBuddy << l->text();
            QWidget *start = QApplication::focusWidget();
            // Tabs up to 20 times, stopping when the focus returns to the first widget. It records
            // every widget reached, and those without an accessible name.
            for (int i = 0; i < 20 && start; ++i) {
                QWidget *w = QApplication::focusWidget();
                // Focus must stay inside the dialog. On failure the message names the widget and
                // its window.
                QVERIFY2(w && w->window() == d, w ? qPrintable(w->objectName() + "/" + w->window()->objectName()) : "none");
                if (w->accessibleName().isEmpty())
                    unnamed << w->objectName();
                visited << w->objectName();
                QTest::keyClick(w, Qt::Key_Tab);
                if (QApplication::focusWidget() == start)
                    break;
            }
        };
        // In the "save as" row the walk runs through inspect while the name dialog is up. In the
        // "settings" row it runs on the settings dialog directly.
        m_names.inspect = walk;
        QVERIFY(openSettings([&](TSettingFrm *d) {
            if (nameDialog)
                d->saveasBtn->click();
            else
                walk(d);
        }));
        const QStringList order = nameDialog
            ? QStringList{u"profileEdit1"_s, u"okBtn"_s, u"cancelBtn"_s}
            : QStringList{u"profileComBox"_s, u"VframeRateCombox"_s, u"VencoderCombox"_s, u"VBitRateCombox"_s,
                          u"AsampleRateCombox"_s, u"AencoderCombox"_s, u"AChannelCombox"_s, u"ABitRateCombox"_s,
                          u"saveasBtn"_s, u"defaultBtn"_s, u"okBtn"_s, u"BitBtn3"_s};
        QCOMPARE(visited, order); // the size box of this profile is disabled, so Tab passes it
        QCOMPARE(unnamed, QStringList());
        QCOMPARE(labelsWithoutBuddy, QStringList());
    }

    // A profile whose sizes are bounds lists them as such, says so to a screen reader, and takes
    // a size typed there as a bound too; a frame size typed for an iPhone profile stays a frame.
    void typedSizeInABoundProfile_data()
    {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Profile 5 stores a typed plain size with the "≤" prefix and keeps a listed bound
        // unchanged. Profile 4 stores the typed size as it is.
        QTest::newRow("1080p: a typed size is a bound") << 5 << u"1600*900"_s << u"\u22641600*900"_s;
        QTest::newRow("1080p: a listed bound") << 5 << u"\u22642560*1440"_s << u"\u22642560*1440"_s;
        QTest::newRow("custom iPhone: a frame stays a frame") << 4 << u"1600*900"_s << u"1600*900"_s;
    }
    void typedSizeInABoundProfile()
    {
        QFETCH(int, profile);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        addRows(1, FactoryProfileNames().at(profile));
        QVERIFY(openSettings([&](TSettingFrm *d) {
            QVERIFY(d->VresolutionCombox->isEnabled());
            // Only profile 5 describes its size box as bounds to a screen reader, and only it
            // lists the "≤1920*1080" item.
            QCOMPARE(d->VresolutionCombox->accessibleDescription().contains(u"Fits within"_s), profile == 5);
            QCOMPARE(d->VresolutionCombox->findText(u"\u22641920*1080"_s) >= 0, profile == 5);
            d->VresolutionCombox->setEditText(typed);
            d->okBtn->click();
        }));
        QCOMPARE(job(0).VideoSize.text(), stored);
    }

    // Each profile for today's screens through the real window: a phone's portrait clip, stored
    // sideways, comes out upright in its own shape and size.
    void todaysProfilesConvertForReal_data()
    {
        QTest::addColumn<int>("profile");
        // One row per factory profile from index 5 up to the last.
        for (int p = 5; p < FactoryProfileCount; ++p)
            QTest::newRow(qPrintable(FactoryProfileNames().at(p))) << p;
    }
    void todaysProfilesConvertForReal()
    {
        QFETCH(int, profile);
        const QString clip = f.path(u"portrait.mp4"_s);
        QVERIFY(QFile::copy(TestSupport::fixture(u"sideways_320x240.mp4"_s), clip));
        f.addFiles({clip});
        QCOMPARE(f.jobs()->rowCount(), 1);
        f.select({0});
        QVERIFY(openSettings([&](TSettingFrm *d) {
            choose(d->profileComBox, FactoryProfileNames().at(profile));
            d->okBtn->click();
        }));
        QSignalSpy finished(f.form->run(), &ConversionRun::runFinished);
        f.form->startButton->click();
        // Waits up to 180 s for the run to finish.
        QVERIFY(finished.wait(180000));
        // A finished job shows "100%" in its status column. The conversion log becomes the failure
        // message.
        QVERIFY2(f.jobs()->text(0, JobList::StatusColumn) == "100%"_L1, qPrintable(f.log->text()));
        QVERIFY(job(0).OutputFile.text().endsWith(OutputExtOf(FactoryProfileNames().at(profile))));
        const Probe p = ffprobe(job(0).OutputFile);
        // The fixture is 320x240 stored sideways, so upright output is 240 wide and 320 high.
        QCOMPARE(QSize(p.width, p.height), QSize(240, 320));
    }

    void okConvertsBothRowsForReal()
    {
        for (const char *name : {"one.mp4", "two.mp4"})
            QVERIFY(QFile::copy(TestSupport::fixture(u"av_640x480.mp4"_s), f.path(QLatin1String(name))));
        f.addFiles({f.path(u"one.mp4"_s), f.path(u"two.mp4"_s)});
        QCOMPARE(f.jobs()->rowCount(), 2);
        f.select({0, 1});
        QVERIFY(openSettings([&](TSettingFrm *d) {
            // Choosing profile 4 makes its size box open, so a size can be picked there next.
            choose(d->profileComBox, FactoryProfileNames().at(4)); // its size box is open
            choose(d->VresolutionCombox, u"352*288"_s);
            choose(d->VBitRateCombox, u"512 kbps"_s);
            d->okBtn->click();
        }));
        QSignalSpy finished(f.form->run(), &ConversionRun::runFinished);
        f.form->startButton->click();
        QVERIFY(finished.wait(180000));
        for (int row : {0, 1}) {
            QVERIFY2(f.jobs()->text(row, JobList::StatusColumn) == "100%"_L1, qPrintable(f.log->text()));
            const Probe p = ffprobe(job(row).OutputFile);
            QCOMPARE(QSize(p.width, p.height), QSize(352, 288));
            // The measured video bit rate has to fall within 10 % of 512 kbps, i.e. within 51200
            // bit/s.
            QVERIFY2(qAbs(p.videoBitRate - 512000) <= 51200, qPrintable(QString::number(p.videoBitRate)));
        }
    }
};

// QTEST_MAIN creates the application and runs the private slots. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSettingDialog)
#include "tst_settingdialog.moc"
