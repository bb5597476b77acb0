/*
 * Connects the output-choice controls to the job list. A choice in the profile or quality boxes
 * writes into each of the table's target rows through the record-change functions. A profile
 * change also rebuilds each row's output path in the destination field's folder, and falls back to
 * the user data folder when that fails. The other way round, showJob and showQualityLevel set the
 * boxes from a record's values. The settings dialog is made on first use and kept, and its
 * accepted library is applied row by row.
 */
#include "ui/outputchoices.h"

#include "base/paths.h"
#include "jobs/joblist.h"
#include "jobs/profileselection.h"
#include "jobs/recordchanges.h"
#include "profiles/profilestore.h"
#include "ui/jobtable.h"
#include "ui/rememberedchoices.h"
#include "ui/settingwindow.h"
#include "widgets/messages.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>

OutputChoices::OutputChoices(const Controls &controls, JobTable *table, JobList *jobs, QWidget *window)
    : m_c(controls), m_table(table), m_jobs(jobs), m_window(window)
{
    // The popup is as wide as the longest profile name, user profiles included as they come.
    QAbstractItemModel *profiles = m_c.profile->model();
    // Added rows, removed rows, a reset and renamed items can all change the widest name, so each
    // one refits the popup; the two row signals share one signature, which lets one loop connect
    // both.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(profiles, signal, this, &OutputChoices::fitPopup);
    connect(profiles, &QAbstractItemModel::modelReset, this, &OutputChoices::fitPopup);
    connect(profiles, &QAbstractItemModel::dataChanged, this, &OutputChoices::fitPopup);
    // Run once here for the items already listed before any signal fires.
    fitPopup();
    // The box is narrower than some names: its hint shows the whole one.
    connect(m_c.profile, &QComboBox::currentTextChanged, m_c.profile, &QWidget::setToolTip);
    // The connection only covers later changes; this sets the hint for the text shown now.
    m_c.profile->setToolTip(m_c.profile->currentText());
}

void OutputChoices::fitPopup()
{
    QComboBox *box = m_c.profile;
    const QFontMetrics metrics(box->view()->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
    // The scroll bar's width counts only when the popup holds more items than it shows at once.
    // Example: with 30 profiles, 10 visible, a widest name of 180 pixels and a 16-pixel bar, the
    // width is 180 + 16 + 24 = 220, unless the box itself is wider.
    const int scrollBar = box->count() > box->maxVisibleItems() ? box->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    box->view()->setMinimumWidth(std::max(box->width(), widest + scrollBar + 24));
}

QStringList OutputChoices::itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

AddChoices OutputChoices::forAdding() const
{
    AddChoices choices;
    choices.profileName = m_c.profile->currentText();
    choices.profilePosition = m_c.profile->currentIndex();
    choices.videoQuality = m_c.video->currentIndex();
    choices.audioQuality = m_c.audio->currentIndex();
    choices.destination = m_c.folder->text();
    JobList *jobs = m_jobs;
    // The lambda holds the JobList pointer, not this, and asks at each call whether a path is a
    // running job's target, so the answer is the one current when the add happens.
    choices.reserved = [jobs](const QString &path) { return jobs->isRunningTarget(path); };
    return choices;
}

void OutputChoices::restore(const RememberedChoices &kept)
{
    // An empty kept value leaves its box alone. The profile must match exactly, case included;
    // findText gives -1 for a name not listed, and that leaves no item current.
    if (!kept.profile.isEmpty())
        m_c.profile->setCurrentIndex(m_c.profile->findText(kept.profile, Qt::MatchFixedString | Qt::MatchCaseSensitive));
    if (!kept.videoQuality.isEmpty())
        m_c.video->setCurrentIndex(m_c.video->findText(kept.videoQuality));
    if (!kept.audioQuality.isEmpty())
        m_c.audio->setCurrentIndex(m_c.audio->findText(kept.audioQuality));
}

void OutputChoices::keep(RememberedChoices &kept) const
{
    // Texts are kept, not positions, so a reordered list still finds them on restore.
    kept.profile = m_c.profile->currentText();
    kept.videoQuality = m_c.video->currentText();
    kept.audioQuality = m_c.audio->currentText();
}

void OutputChoices::profileChosen()
{
    const QList<int> rows = m_table->targetRows();
    for (int row : rows) {
        // Each row takes the shown profile and the two shown quality positions, and then its
        // output path is rebuilt from the changed record.
        m_jobs->changeRecord(row, [this](TStartRecord &job) {
            ApplyProfileToRecord(job, m_c.profile->currentText(), m_c.profile->currentIndex(), m_c.video->currentIndex(),
                                 m_c.audio->currentIndex());
        });
        // The field's folder goes through CheckDestinationFolder before each row takes its path,
        // so every row gets the folder as checked.
        m_c.folder->setText(CheckDestinationFolder(m_c.folder->text(), Paths().HomeDir, Paths().UserDataDir));
        giveOutputPath(row);
    }
    if (rows.isEmpty())
        return;
    // Bit rates are applied after the profile, from the shown levels judged against the new
    // profile: video first, then audio. Each call reads targetRows again.
    qualityChosen(true);
    qualityChosen(false);
}

void OutputChoices::giveOutputPath(int row)
{
    // A folder too long to hold the name is as unusable as a missing one.
    if (!GiveProfileOutputPath(*m_jobs, row, m_c.folder->text())) {
        // Second try in the user data folder, which the field now shows; the result of this try is
        // not checked.
        m_c.folder->setText(Paths().UserDataDir);
        GiveProfileOutputPath(*m_jobs, row, m_c.folder->text());
    }
}

void OutputChoices::qualityChosen(bool video)
{
    // The profile shown decides, whatever profile each job carries.
    const QComboBox *levels = video ? m_c.video : m_c.audio;
    const QList<int> rows = m_table->targetRows();
    if (!rows.isEmpty())
        ApplyBitRateToRows(*m_jobs, rows, QualityChoiceBitRate(m_c.profile->currentText(), m_c.profile->currentIndex(),
                                                               levels->currentIndex(), video), video);
}

void OutputChoices::showQualityLevel(const QString &bitRate, bool video)
{
    // QualityLevelOf judges the rate against the shown profile; findText on the level's text picks
    // the matching entry.
    const QualityLevel level = QualityLevelOf(bitRate, video, m_c.profile->currentText(), m_c.profile->currentIndex());
    QComboBox *levels = video ? m_c.video : m_c.audio;
    levels->setCurrentIndex(levels->findText(QualityLevelText(level)));
}

void OutputChoices::showJob(const TStartRecord &job)
{
    // The profile is set first because the two levels are judged against the profile now shown, so
    // the order of these calls matters.
    m_c.profile->setCurrentIndex(ProfilePosition(profileNames(), job.ProfileName));
    showQualityLevel(job.VideoBitRate, true);
    showQualityLevel(job.AudioBitRate, false);
}

void OutputChoices::editSettings()
{
    // Made as a child of the window on first use and reused later, so its state carries over
    // between visits.
    if (!m_settings)
        m_settings = new TSettingFrm(m_window);
    // The dialog already exists when no row is selected; in that case the method stops with a
    // message.
    const int modelRow = SelectedJobRow(m_table->selection());
    if (modelRow < 0) {
        Messages::ShowMessage(m_window, QStringLiteral("First select a file(s)!"));
        return;
    }
    m_settings->SetProfileList(profileNames());
    // A false from ShowJob ends the visit before the dialog appears.
    if (!m_settings->ShowJob(m_jobs->record(modelRow)))
        return;

    // Placed anew at every opening: centred over the main window, 94 pixels below its top.
    m_settings->move(m_window->x() + (m_window->width() - m_settings->width()) / 2, m_window->y() + 94);
    const bool ok = m_settings->exec() == QDialog::Accepted;

    // A profile saved during the visit stays listed, however the dialog was closed.
    const int shownBefore = m_c.profile->currentIndex();
    if (m_settings->ProfilesChanged) {
        m_c.profile->clear();
        m_c.profile->addItems(m_settings->ProfileList());
    }
    if (!ok) {
        m_c.profile->setCurrentIndex(shownBefore);
        return;
    }
    m_c.profile->setCurrentIndex(m_settings->profileComBox->currentIndex());
    const ProfileLibrary chosen = m_settings->Library();
    // A row being converted keeps what it started with; a converted row changed is ready again.
    const QString profile = m_settings->profileComBox->currentText();
    for (int row : m_table->targetRows()) {
        bool extensionChanged = false;
        // ApplyLibraryToRecord reports whether the extension changed. The path is rebuilt only
        // when changeRecord applied the change and the extension did change; any other row keeps
        // its path.
        if (m_jobs->changeRecord(row, [&](TStartRecord &job) { extensionChanged = ApplyLibraryToRecord(job, profile, chosen); })
                == JobList::Change::Applied
            && extensionChanged)
            giveOutputPath(row);
    }
    // The quality boxes follow the chosen library's bit rates, judged against the profile now
    // shown.
    showQualityLevel(chosen[LibraryCombo::VBitRate].text, true);
    showQualityLevel(chosen[LibraryCombo::ABitRate].text, false);
}
