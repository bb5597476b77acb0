#include "edits/effectdialog.h"
#include "edits/selectionslider.h"
#include "edits/trimdialog.h"
#include "jobs/addfile.h"
#include "jobs/conversionrun.h"
#include "jobs/joblist.h"
#include "jobs/keptlist.h"
#include "jobs/runcontroller.h"
#include "ui/jobtable.h"
#include "ui/mainwindow.h"
#include "ui/nameeditor.h"
#include "ui/outputchoices.h"
#include "widgets/dialogparts.h"
#include "widgets/picturebutton.h"
#include "formfixture.h"
#include "scriptedencoder.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <random>

// The file list against the disk, as a model: sequences of user actions (add, select, set the
// destination, rename, profile, quality, trim, volume, start, stop, remove) and of things that
// happen beside them (a job finishing or failing, files appearing, vanishing and being replaced
// in the folders from outside, the program killed and its list restored), generated from seeds,
// in the real window. A question is a wait: while it is open the run goes on (jobs end, the
// next one starts, maybe the very row asked about) and the file it is about may be replaced.
// After every step the folders are compared with what they held before it:
// - no file the program did not make was deleted, changed or moved, except the very file a
//   "File exists,rewrite?" that was answered Yes was about;
// - every "100%" row names an existing file that this run made, and no two rows name the same;
// - no unfinished output is visible: every file there is the user's, or a finished output;
// - a row being converted keeps the job it started with, and its own edits are off.
// Most sequences drive a scripted stand-in for the encoder tool, so that a job ends exactly
// between two user actions; a few run the real tool. CLIPWRIGHT_LIST_SEQUENCES and
// CLIPWRIGHT_LIST_FIRST_SEED run a longer series (bench/list-against-disk.sh).
class TestListAgainstDisk : public QObject
{
    Q_OBJECT
private:
    struct Failure
    {
        QString what;
    };

    FormFixture m_w;
    std::unique_ptr<QTemporaryDir> m_root;
    QStringList m_folders; // the folders outputs can go to (c is made only when chosen)
    QStringList m_sources;
    std::mt19937 m_rng;
    bool m_scripted = true;
    ScriptedEncoder *m_encoder = nullptr;

    // What the model knows of the files.
    QHash<QString, QByteArray> m_before;   // path -> hash, before the step
    QSet<QByteArray> m_made;               // hashes of files the program made this run
    QSet<QByteArray> m_outside;            // hashes of files put there from outside (the user's)
    QHash<QString, QByteArray> m_yesFiles; // the files a Yes was about during the step (path -> hash when asked)
    QString m_asked;                       // the file the open "File exists,rewrite?" is about
    bool m_answerYes = false;              // the next question is answered Yes
    QString m_renamedFrom;                 // the output file of the row renamed in this step, as the step began
    int m_restores = 0;                    // kills followed by a restore of the kept list
    int m_questionDepth = 0;               // questions open now
    // A sequence written out step by step answers its questions itself (else: by chance).
    std::function<bool(const QString &text)> m_answer;
    QString m_namedTarget;                 // a file the encoder named (and the program heard) in this step
    int m_counter = 0;
    int m_swaps = 0;                       // files swapped in while a question was open
    QStringList m_log;                     // the steps of the sequence, for a failure's report
    // The converting job: its row, its record as it started and the file it writes.
    int m_convertingRow = -1;
    QByteArray m_startedAs;
    QString m_startedTarget;

    JobList *jobs() { return m_w.jobs(); }
    ConversionRun *run() { return m_w.form->run(); }
    int pick(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool chance(int percent) { return pick(100) < percent; }

    static QByteArray hashOf(const QString &path)
    {
        if (path.isEmpty())
            return {};
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash h(QCryptographicHash::Sha1);
        h.addData(&f);
        return h.result();
    }
    QHash<QString, QByteArray> snapshot() const
    {
        QHash<QString, QByteArray> files;
        for (const QString &folder : m_folders) {
            for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
                if (file.fileName() != QLatin1String("choices.ini")) // the window's own, kept at its end
                    files.insert(file.filePath(), hashOf(file.filePath()));
            }
        }
        return files;
    }

    // Lets the window take in what happened: the run reads its encoder, moves on to its next
    // job or ends, and a file watched from outside is heard.
    bool settle()
    {
        const auto quiet = [this] {
            const bool encoderQuiet = m_scripted ? m_encoder->settled() : true;
            const bool runQuiet = !run()->isStopping() && (!run()->isRunning() || run()->encoder()->isRunning());
            return encoderQuiet && runQuiet && !m_w.form->addingFiles();
        };
        for (int i = 0; i < 20000; ++i) {
            // Posted events, and what the file watcher has heard by now.
            for (int round = 0; round < 3; ++round)
                QCoreApplication::processEvents();
            if (quiet())
                return true;
            QTest::qWait(1); // timers
        }
        return false;
    }

    void newSequence(quint32 seed, bool scripted)
    {
        m_rng.seed(seed);
        m_scripted = scripted;
        m_root = std::make_unique<QTemporaryDir>();
        // Three folders of the user's, and the one a folder that is not there gives way to.
        m_folders = {m_root->filePath("a"), m_root->filePath("b"), m_root->filePath("c"), Paths().UserDataDir};
        for (const QFileInfo &file : QDir(Paths().UserDataDir).entryInfoList(QDir::Files | QDir::Hidden))
            if (file.fileName() != QLatin1String("choices.ini"))
                QFile::remove(file.filePath()); // outputs of an earlier sequence
        QDir().mkpath(m_folders[0]);
        QDir().mkpath(m_folders[1]); // c is made by "Create a new folder?" when it is chosen
        QDir().mkpath(m_root->filePath("src"));
        m_sources.clear();
        for (const QString name : {"clip.mp3", "song.mp3", "talk.mp3"}) {
            const QString source = m_root->filePath("src/" + name);
            QFile::copy(TestSupport::fixture("audio_only.mp3"), source);
            m_sources << source;
        }
        m_made.clear();
        m_outside.clear();
        m_log.clear();
        m_convertingRow = -1;
        m_w.form->pathdir->setText(m_folders[0]);
        if (scripted) {
            auto encoder = std::make_unique<ScriptedEncoder>();
            m_encoder = encoder.get();
            run()->setEncoder(std::move(encoder));
            run()->setProgressInterval(1);
        } else {
            m_encoder = nullptr;
            run()->setEncoder(std::make_unique<ToolEncoder>());
            run()->setProgressInterval(100);
        }
        m_before = snapshot();
    }

    void endSequence()
    {
        if (m_w.form->runner()->isUnderWay()) {
            m_answerYes = true;
            m_w.form->startButtonClick();
        }
        settle();
        jobs()->clear();
        m_namedTarget.clear();
        m_w.form->listEdit->hide();
    }

    // ---- the actions

    void add()
    {
        if (jobs()->rowCount() >= 6)
            return;
        addSource(m_sources[pick(int(m_sources.size()))]);
    }
    void addSource(const QString &source)
    {
        m_log << "add " + QFileInfo(source).fileName();
        if (!m_scripted) {
            m_w.form->AddFiles({source});
            return;
        }
        AddChoices choices = m_w.form->choices()->forAdding();
        const AddOutcome out = AddProbedFile(source, QStringLiteral("Input #0, mp3, from 'x':\n  Duration: 00:00:03.00, start: 0\n"), false, choices);
        if (out.kind != AddOutcome::Added)
            return;
        jobs()->append(out.row);
        m_w.form->pathdir->setText(choices.destination);
    }
    void select()
    {
        QList<int> rows;
        for (int r = 0; r < jobs()->rowCount(); ++r)
            if (chance(40))
                rows << r;
        QStringList shown;
        for (int r : rows)
            shown << QString::number(r);
        m_log << "select " + shown.join(",");
        m_w.select(rows);
    }
    void setDestination()
    {
        const QString folder = m_folders[pick(3)];
        m_answerYes = chance(50); // "Create a new folder? " when it is c and not made yet
        m_log << "destination " + QFileInfo(folder).fileName();
        m_w.form->pathdir->setText(folder);
        m_w.form->pathdirKeyPress();
    }
    void rename()
    {
        if (jobs()->rowCount() == 0)
            return;
        const int row = pick(jobs()->rowCount());
        static const char *const names[] = {"clip", "song", "x", "x.mp4", "talk(new)", " ", "song.avi"};
        QString name = QString::fromLatin1(names[pick(7)]);
        // Often the name the running job is about to write.
        if (m_scripted && m_encoder->isRunning() && chance(30))
            name = NameOfPath(m_encoder->target());
        renameRow(row, name);
    }
    void renameRow(int row, const QString &name)
    {
        m_log << QStringLiteral("rename row %1 to '%2'").arg(row).arg(name);
        m_w.form->listview->scrollTo(jobs()->index(row, 0));
        const auto [left, width] = m_w.form->table()->destinationCell(row);
        const QRect rect = m_w.form->listview->visualRect(jobs()->index(row, JobList::DestinationColumn));
        const bool converting = jobs()->state(row).kind == JobState::Running;
        m_renamedFrom = jobs()->record(row).OutputFile.text();
        m_w.form->table()->press(QPoint(left + width / 2, rect.center().y()));
        const bool editing = m_w.form->table()->nameEditor()->isEditing();
        if (converting && editing)
            fail("the name editor opened over a row being converted");
        if (!editing)
            return;
        m_w.form->listEdit->setText(name);
        m_w.form->listEditKeyPress();
    }
    void profile()
    {
        const int index = pick(5);
        m_log << QStringLiteral("profile %1").arg(index);
        m_w.form->profileBox->setCurrentIndex(index);
        m_w.form->profileBoxSelect();
    }
    void quality()
    {
        const int index = pick(3);
        const bool video = chance(50);
        m_log << QStringLiteral("%1 quality %2").arg(video ? "video" : "audio").arg(index);
        QComboBox *box = video ? m_w.form->VQualityBtn : m_w.form->AQualityBtn;
        box->setCurrentIndex(index);
        video ? m_w.form->VQualityBtnSelect() : m_w.form->AQualityBtnSelect();
    }
    void effect()
    {
        const int volume = 50 + 10 * pick(20);
        m_log << QStringLiteral("effect %1").arg(volume);
        const int row = m_w.form->table()->selectedJobRow();
        const bool converting = row >= 0 && jobs()->state(row).kind == JobState::Running;
        if (converting && m_w.form->effectBtn->isEnabled())
            fail("Effect is on for a row being converted");
        m_w.openDialog<TEffectFrm>(m_w.form->effectBtn, [&](TEffectFrm *dialog) {
            dialog->TrackBar1->setValue(volume);
            dialog->accept();
        });
    }
    void trim()
    {
        const int start = pick(3);
        m_log << QStringLiteral("trim from %1").arg(start);
        const int row = m_w.form->table()->selectedJobRow();
        if (row >= 0 && jobs()->state(row).kind == JobState::Running && m_w.form->trimBtn->isEnabled())
            fail("Trim is on for a row being converted");
        m_w.openDialog<TtrimFrm>(m_w.form->trimBtn, [&](TtrimFrm *dialog) {
            dialog->TrackBar1->setValue(start);
            dialog->startBtn->click();
            dialog->BitBtn3->click();
        });
    }
    void start()
    {
        if (m_w.form->runner()->isUnderWay() || !m_w.form->startButton->isEnabled())
            return;
        m_log << "start";
        m_w.form->startButtonClick();
    }
    void stop()
    {
        if (!m_w.form->runner()->isUnderWay())
            return;
        m_log << "stop";
        m_answerYes = true;
        m_w.form->startButtonClick();
    }
    void remove()
    {
        if (!m_w.form->delBtn->isEnabled())
            return;
        m_log << "remove selected";
        m_w.form->delBtnClick();
    }
    // The job's encoder reports progress, succeeds, fails, or succeeds just as Stop is answered.
    void encoderStep()
    {
        if (!m_scripted) {
            m_log << "wait";
            if (chance(50))
                QTest::qWait(50 + pick(400));
            else
                QTRY_VERIFY_WITH_TIMEOUT(!run()->isRunning() || !run()->encoder()->isRunning(), 60000);
            return;
        }
        if (!m_encoder->isRunning() || run()->isStopping())
            return;
        const int what = pick(11);
        if (what < 3) {
            m_log << "encoder progress";
            m_encoder->progress(1 + pick(2));
        } else if (what < 7) {
            m_log << "encoder finishes";
            finishEncoder();
        } else if (what == 10) {
            m_log << "encoder names its file, then is ended";
            const QByteArray content = "made " + QByteArray::number(++m_counter);
            m_made.insert(QCryptographicHash::hash(content, QCryptographicHash::Sha1));
            if (m_encoder->nameThenEnd(content)) {
                m_namedTarget = m_encoder->target();
                settle();
                checkNamed();
            }
        } else if (what < 9) {
            m_log << "encoder fails";
            m_encoder->fail(QStringLiteral("scripted failure"));
        } else {
            m_log << "encoder finishes as Stop is answered";
            finishEncoder();
            m_answerYes = true;
            m_w.form->startButtonClick();
        }
    }
    void finishEncoder(bool heard = true)
    {
        const QByteArray content = "made " + QByteArray::number(++m_counter);
        // A file made by the program is known by its content.
        m_made.insert(QCryptographicHash::hash(content, QCryptographicHash::Sha1));
        const QString target = m_encoder->target();
        const bool named = heard ? m_encoder->finish(content) : m_encoder->nameOnly(content);
        // The name was taken, and not by the user: the program gave the running job's name away.
        if (!named && m_made.contains(hashOf(target)))
            fail("an encode was lost: the program put a file at the name the running job writes: " + target);
    }
    // Someone puts a file into a folder, often under a name a row has or a job writes.
    void fileAppears()
    {
        const QStringList existing = folderList();
        if (existing.isEmpty())
            return;
        QString name;
        if (jobs()->rowCount() > 0 && chance(60))
            name = NameOfPath(jobs()->record(pick(jobs()->rowCount())).OutputFile);
        else if (m_scripted && m_encoder->isRunning() && chance(50))
            name = NameOfPath(m_encoder->target());
        else
            name = QStringLiteral("x.mp4");
        const QString path = existing[pick(int(existing.size()))] + "/" + name;
        if (QFileInfo::exists(path))
            return;
        const QByteArray content = "outside " + QByteArray::number(++m_counter);
        m_log << "file appears: " + path.mid(m_root->path().size());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(content);
        f.close();
        m_outside.insert(QCryptographicHash::hash(content, QCryptographicHash::Sha1));
        m_before.insert(path, QCryptographicHash::hash(content, QCryptographicHash::Sha1));
    }
    // Someone puts a file of their own in place of the one a renamed row names, while the window
    // asks whether to rewrite the file its new name is taken by.
    void fileSwappedIn(const QString &path)
    {
        if (!QFileInfo::exists(path) || !QFile::remove(path))
            return;
        m_before.remove(path);
        const QByteArray content = "outside " + QByteArray::number(++m_counter);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(content);
        f.close();
        ++m_swaps;
        m_log << "  (meanwhile a file is swapped in: " + path.mid(m_root->path().size()) + ")";
        m_outside.insert(QCryptographicHash::hash(content, QCryptographicHash::Sha1));
        m_before.insert(path, QCryptographicHash::hash(content, QCryptographicHash::Sha1));
    }
    // What goes on while a question is open: the run's encoder reports, finishes or fails and the
    // run moves on, the file asked about or the renamed row's own file is replaced.
    void meanwhile()
    {
        // A question asked while another waits (Stop during a rename's question) waits alike,
        // but the world moves on only once.
        if (m_questionDepth > 1)
            return;
        if (m_scripted && chance(50)) {
            m_log << "  (meanwhile:";
            encoderStep();
            settle();
            m_log << "  )";
        }
        if (!m_asked.isEmpty() && chance(30))
            fileSwappedIn(m_asked);
        if (!m_renamedFrom.isEmpty() && chance(30))
            fileSwappedIn(m_renamedFrom);
    }
    // The program is killed (its list as last kept on disk) and started again, its list
    // restored; meanwhile files at the converted rows' names may be replaced or deleted. The
    // encoder may have named its file just before, and the program may or may not have heard.
    void killAndRestore()
    {
        m_log << "program killed";
        if (m_scripted && m_encoder->isRunning() && !run()->isStopping() && chance(50)) {
            const bool heard = chance(50);
            m_log << QStringLiteral("  (the encoder had named its file; %1)").arg(heard ? "heard" : "not heard");
            const QString target = m_encoder->target();
            finishEncoder(false);
            if (heard && QFileInfo::exists(target) && m_made.contains(hashOf(target))) {
                if (!QTest::qWaitFor([this] { return !jobs()->namingFile(m_convertingRow).isEmpty(); }, 5000))
                    fail("the program did not hear which file the encoder named");
                m_namedTarget = target;
            }
        }
        const QByteArray kept = KeptList::Encode(KeptList::Snapshot(*jobs()), QDateTime::currentDateTimeUtc(), 1);
        if (run()->isRunning())
            run()->abandonJob();
        if (m_scripted)
            m_encoder->read(); // what it wrote last went nowhere: the program was gone
        m_w.form->listEdit->hide();
        jobs()->clear();
        const std::optional<KeptList::Content> content = KeptList::Decode(kept);
        if (!content)
            fail("the kept list could not be read");
        for (const KeptRow &row : content->rows) {
            const QString output = row.record.OutputFile;
            if (row.state.kind != JobState::Done || !QFileInfo::exists(output) || !chance(40))
                continue;
            if (chance(50)) {
                fileSwappedIn(output);
            } else {
                m_log << "  (meanwhile deleted: " + output.mid(m_root->path().size()) + ")";
                QFile::remove(output);
                m_before.remove(output);
            }
        }
        const KeptList::Restored restored = KeptList::Restore(content->rows, [](const QString &p) { return QFileInfo::exists(p); });
        for (const JobList::Row &row : restored.rows)
            jobs()->append(row);
        m_convertingRow = -1;
        checkNamed();
        ++m_restores;
    }
    // Someone deletes a file from a folder, often a converted one.
    void fileVanishes()
    {
        const QStringList files = m_before.keys();
        if (files.isEmpty())
            return;
        QStringList sorted = files;
        sorted.sort();
        const QString path = sorted[pick(int(sorted.size()))];
        m_log << "file vanishes: " + path.mid(m_root->path().size());
        QFile::remove(path);
        m_before.remove(path);
    }
    QStringList folderList() const
    {
        QStringList folders;
        for (const QString &f : m_folders)
            if (QFileInfo(f).isDir())
                folders << f;
        return folders;
    }

    void fail(const QString &what) { throw Failure{what}; }

    // A file the encoder named, and the program heard of, is its row's: converted, whatever
    // ended the encoder (or the program) after that, as long as nothing replaced it since.
    void checkNamed()
    {
        if (m_namedTarget.isEmpty() || !m_made.contains(hashOf(m_namedTarget)))
            return;
        bool named = false;
        QString rows;
        for (int r = 0; r < jobs()->rowCount(); ++r) {
            named = named || (jobs()->state(r).kind == JobState::Done && jobs()->record(r).OutputFile.text() == m_namedTarget);
            rows += QStringLiteral("\n    row %1: %2 %3").arg(r).arg(jobs()->state(r).text(), jobs()->record(r).OutputFile.text());
        }
        if (!named)
            fail("the encoder named its file, but no row is converted with it: " + m_namedTarget + rows);
        m_namedTarget.clear();
    }

    // ---- the checks after every step

    void check()
    {
        const QHash<QString, QByteArray> now = snapshot();
        // Files the program made: known by content (scripted), or new files that are the
        // outputs of converted rows (the real tool).
        QSet<QString> doneTargets;
        for (int r = 0; r < jobs()->rowCount(); ++r)
            if (jobs()->state(r).kind == JobState::Done)
                doneTargets.insert(jobs()->record(r).OutputFile.text());
        if (!m_scripted) {
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                const bool known = m_made.contains(it.value()) || m_outside.contains(it.value());
                const bool beingWritten = run()->isRunning() && it.key() == m_startedTarget;
                if (!known && (doneTargets.contains(it.key()) || beingWritten))
                    m_made.insert(it.value());
            }
        }
        // Nothing but the user's files and finished outputs.
        for (auto it = now.cbegin(); it != now.cend(); ++it)
            if (!m_made.contains(it.value()) && !m_outside.contains(it.value()))
                fail("a file that is neither the user's nor a finished output: " + it.key());
        // The user's files are all there, unchanged, but those the user said Yes to.
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
            const bool mine = m_made.contains(it.value());
            if (now.value(it.key()) == it.value())
                continue;
            // Another content under the name: only an output renamed there after a Yes.
            if (now.contains(it.key()) && !m_made.contains(now.value(it.key())))
                fail("a file was changed: " + it.key());
            if (mine) {
                // An output may go with its row's new name, or to a Yes.
                if (QList<QByteArray>(now.values()).contains(it.value()))
                    continue;
            }
            // Only the very file a Yes was about.
            if (m_yesFiles.contains(it.key()) && m_yesFiles.value(it.key()) == it.value())
                continue;
            fail(QStringLiteral("a %1 file was deleted: ").arg(mine ? "converted" : "user's") + it.key());
        }
        // "100%" names an existing file made this run, and only one row names it.
        QSet<QString> claimed;
        for (int r = 0; r < jobs()->rowCount(); ++r) {
            const JobState state = jobs()->state(r);
            const TStartRecord &job = jobs()->record(r);
            if (jobs()->text(r, JobList::StatusColumn) != state.text())
                fail(QStringLiteral("row %1 shows a status that is not its state").arg(r));
            if (jobs()->text(r, JobList::DestinationColumn) != NameOfPath(job.OutputFile))
                fail(QStringLiteral("row %1 shows a name that is not its output's").arg(r));
            if (state.kind == JobState::Done) {
                if (!now.contains(job.OutputFile.text()))
                    fail(QStringLiteral("row %1 is done but its file is not there: ").arg(r) + job.OutputFile.text());
                if (!m_made.contains(now.value(job.OutputFile.text())))
                    fail(QStringLiteral("row %1 is done but names a file it did not make").arg(r));
                if (claimed.contains(job.OutputFile.text()))
                    fail(QStringLiteral("two done rows name ") + job.OutputFile.text());
                claimed.insert(job.OutputFile.text());
            }
            if (state.kind == JobState::Running) {
                if (r != m_convertingRow || JobList::Fingerprint(job) != m_startedAs)
                    fail(QStringLiteral("row %1 changed while it converts").arg(r));
                if (m_scripted && job.OutputFile.text() != m_encoder->target())
                    fail(QStringLiteral("row %1 no longer names the file its encoder writes").arg(r));
            }
        }
        // The selected job's own edits are off while it converts.
        const int selected = m_w.form->table()->selectedJobRow();
        if (selected >= 0 && jobs()->state(selected).kind == JobState::Running
            && (m_w.form->trimBtn->isEnabled() || m_w.form->effectBtn->isEnabled() || m_w.form->CropBtn->isEnabled()))
            fail("Trim, Crop or Effect is on while the selected row converts");
        m_before = now;
    }

    // One sequence; an empty text when it ran clean, else what went wrong and the steps to it.
    QString runSequence(quint32 seed, bool scripted, int steps)
    {
        newSequence(seed, scripted);
        QString problem;
        try {
            for (int step = 0; step < steps; ++step) {
                m_yesFiles.clear();
                m_asked.clear();
                m_namedTarget.clear();
                m_renamedFrom.clear();
                // The real encoder takes its time: those sequences start and wait more often.
                int action = pick(100);
                if (!scripted && chance(30))
                    action = chance(50) ? 60 : 80;
                if (action < 14)
                    add();
                else if (action < 24)
                    select();
                else if (action < 31)
                    setDestination();
                else if (action < 41)
                    rename();
                else if (action < 46)
                    profile();
                else if (action < 51)
                    quality();
                else if (action < 55)
                    chance(50) ? effect() : trim();
                else if (action < 63)
                    start();
                else if (action < 67)
                    stop();
                else if (action < 69)
                    remove();
                else if (action < 87)
                    encoderStep();
                else if (action < 93)
                    fileAppears();
                else if (action < 98)
                    fileVanishes();
                else
                    killAndRestore();
                if (!settle())
                    fail("the window did not settle");
                check();
            }
            endSequence();
            check();
        } catch (const Failure &f) {
            problem = QStringLiteral("seed %1 (%2), after: %3\n  %4")
                          .arg(seed)
                          .arg(scripted ? "scripted encoder" : "real encoder")
                          .arg(m_log.join(" | "), f.what);
            endSequence();
        }
        return problem;
    }

private slots:
    void initTestCase()
    {
        m_w.start();
        // The questions are answered as the sequence says; a rewrite's Yes is counted.
        Messages::SetHandler([this](Messages::Kind kind, const QString &text, const QString &) {
            if (kind != Messages::Kind::Confirm)
                return QMessageBox::Ok;
            bool yes = m_answerYes;
            m_answerYes = false;
            ++m_questionDepth;
            const auto closed = qScopeGuard([this] { --m_questionDepth; });
            const QString asked = m_asked;
            const QByteArray askedHash = hashOf(asked);
            m_log << QStringLiteral("  (\"%1\" ...").arg(text.left(30));
            if (m_answer)
                yes = m_answer(text);
            else
                meanwhile();
            if (text == QLatin1String("File exists,rewrite?")) {
                if (!m_answer)
                    yes = chance(40);
                if (yes)
                    m_yesFiles.insert(asked, askedHash);
            }
            m_log << QStringLiteral("  ... %1)").arg(yes ? "Yes" : "No");
            return yes ? QMessageBox::Yes : QMessageBox::No;
        });
        m_w.form->table()->nameEditor()->beforeQuestion = [this](const QString &path) { m_asked = path; };
        connect(run(), &ConversionRun::jobStarted, this, [this](int row) {
            m_convertingRow = row;
            m_startedAs = JobList::Fingerprint(jobs()->record(row));
            m_startedTarget = jobs()->record(row).OutputFile;
        });
    }
    void cleanupTestCase() { m_w.stop(); }

    // A fixed set of seeds with the scripted encoder: every action at any moment of a job.
    void scriptedSequences()
    {
        const int count = qEnvironmentVariableIsSet("CLIPWRIGHT_LIST_SEQUENCES") ? qEnvironmentVariableIntValue("CLIPWRIGHT_LIST_SEQUENCES") : 60;
        const quint32 first = qEnvironmentVariableIsSet("CLIPWRIGHT_LIST_FIRST_SEED") ? qEnvironmentVariableIntValue("CLIPWRIGHT_LIST_FIRST_SEED") : 1;
        int clean = 0;
        for (int i = 0; i < count; ++i) {
            const QString problem = runSequence(first + quint32(i), true, 40);
            if (!problem.isEmpty())
                QFAIL(qPrintable(problem));
            ++clean;
        }
        qInfo("%d sequences clean (seeds %u to %u), %d files swapped in, %d kills and restores", clean, first,
              first + quint32(count) - 1, m_swaps, m_restores);
    }

    // The three ways a row once took or lost a file not its own, written out step by step in the
    // real window and checked after each step as the walk checks: a rename onto the name the
    // running job writes, a Yes whose file was replaced while the question was open, and a
    // restore after the converted file was replaced while the program was dead.
    void knownSequences()
    {
        newSequence(1, true);
        QString problem;
        const auto step = [this] {
            if (!settle())
                fail("the window did not settle");
            check();
        };
        try {
            addSource(m_sources[0]); // clip.mp3: a/clip.mp4
            addSource(m_sources[1]); // song.mp3: a/song.mp4
            step();
            start();
            step();
            const QString running = m_encoder->target();
            renameRow(1, QStringLiteral("clip"));
            step();
            if (jobs()->record(1).OutputFile.text() == running)
                fail("a row took the name the running job writes");
            finishEncoder();
            step();
            finishEncoder();
            step();
            if (jobs()->state(0).kind != JobState::Done || jobs()->state(1).kind != JobState::Done)
                fail("the two rows were not converted");

            // Row 1 renamed onto row 0's file; while the question is open someone puts a file of
            // their own there; the Yes was about row 0's file, which is gone already.
            const QString taken = jobs()->record(0).OutputFile;
            // Asked again about the file there now, the answer is No.
            int asked = 0;
            m_answer = [this, &asked](const QString &) {
                if (++asked > 1)
                    return false;
                fileSwappedIn(m_asked);
                return true;
            };
            m_yesFiles.clear();
            renameRow(1, NameOfPath(taken).chopped(4));
            m_answer = nullptr;
            step();
            if (!m_outside.contains(hashOf(taken)))
                fail("the file put there during the question is not there any more: " + taken);

            // Killed; meanwhile row 1's converted file is replaced under its name; restored.
            const int converted = jobs()->state(1).kind == JobState::Done ? 1 : 0;
            const QString output = jobs()->record(converted).OutputFile;
            const QByteArray kept = KeptList::Encode(KeptList::Snapshot(*jobs()), QDateTime::currentDateTimeUtc(), 1);
            jobs()->clear();
            fileSwappedIn(output);
            for (const JobList::Row &row : KeptList::Restore(KeptList::Decode(kept)->rows, [](const QString &p) { return QFileInfo::exists(p); }).rows)
                jobs()->append(row);
            step();
            if (jobs()->state(converted).kind == JobState::Done)
                fail("a restored row is converted with a file put in its place");
            start();
            step();
            finishEncoder();
            step();
        } catch (const Failure &f) {
            problem = m_log.join(" | ") + "\n  " + f.what;
        }
        m_answer = nullptr;
        endSequence();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // A few sequences with the real encoder tool.
    void realEncoderSequences()
    {
        if (qEnvironmentVariableIsSet("CLIPWRIGHT_LIST_SEQUENCES"))
            QSKIP("the long series runs the scripted sequences only");
        for (quint32 seed : {7u, 8u, 9u}) {
            const QString problem = runSequence(seed, false, 16);
            if (!problem.isEmpty())
                QFAIL(qPrintable(problem));
            qInfo("seed %u: %s; %d files converted", seed, qPrintable(m_log.join(" | ")), int(m_made.size()));
        }
    }
};

QTEST_MAIN(TestListAgainstDisk)
#include "tst_listagainstdisk.moc"
