#pragma once

#include "jobs/addfile.h"

#include <QObject>
#include <QStringList>

class JobList;
class JobTable;
class QComboBox;
class QLineEdit;
class QWidget;
class TSettingFrm;
struct RememberedChoices;
struct TStartRecord;

// The bar of output choices under the file list: the profile, the video and audio quality, and
// the advanced profile settings. A choice writes into the rows it concerns (the record changes
// of jobs/), which take new output paths in the destination field's folder; a row made current
// shows its own choices. The profile list's popup is as wide as its longest name.
class OutputChoices : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QComboBox *profile, *video, *audio;
        QLineEdit *folder; // the destination field
    };
    // The settings dialog is a child of `window`, placed over it.
    OutputChoices(const Controls &controls, JobTable *table, JobList *jobs, QWidget *window);

    // The settings dialog once it has been opened (it is kept), else null.
    TSettingFrm *settings() const { return m_settings; }
    // The names in the profile list, in its order.
    QStringList profileNames() const { return itemsOf(m_c.profile); }
    // A list's items, in its order.
    static QStringList itemsOf(const QComboBox *box);
    // The choices a file added now takes.
    AddChoices forAdding() const;
    // Shows the profile and levels kept from the last session (those that still stand: an
    // empty one is left as it is); and writes the shown ones into `kept` for the next.
    void restore(const RememberedChoices &kept);
    void keep(RememberedChoices &kept) const;

    // A profile, a video or an audio quality was chosen.
    void profileChosen();
    void qualityChosen(bool video);
    // Shows the level a bit rate stands for against the shown profile's Normal rate.
    void showQualityLevel(const QString &bitRate, bool video);
    // Shows a row's profile and quality levels.
    void showJob(const TStartRecord &job);
    // The advanced profile settings for the selected rows.
    void editSettings();

private:
    // The output path of the row's OutputExt in the destination folder, and its list cell.
    void giveOutputPath(int row);
    void fitPopup();

    Controls m_c;
    JobTable *m_table;
    JobList *m_jobs;
    QWidget *m_window;
    TSettingFrm *m_settings = nullptr;
};
