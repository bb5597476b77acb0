// TForm1's presses on the file list: a press on a row's "Destination" cell opens the name
// editor (NameEditor) over it; a press elsewhere on a row makes that row the current one.
#include "ui/mainwindow.h"

#include "base/clocktext.h"
#include "jobs/joblist.h"
#include "jobs/rename.h"
#include "preview/previewplayer.h"
#include "profiles/profilestore.h"
#include "ui/nameeditor.h"
#include "widgets/picturebutton.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTreeView>

void TForm1::setupNameEditor()
{
    m_nameEditor = std::make_unique<NameEditor>(listEdit, listview, m_jobs);
    m_nameEditor->fieldFolder = [this] { return pathdir->text(); };
    m_nameEditor->focusAfter = OpenBtn;
}

bool TForm1::listviewViewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto *e = static_cast<QMouseEvent *>(event);
        const QModelIndex hit = listview->indexAt(e->position().toPoint());
        // The right button asks for the row's menu: the row becomes current, no editor opens.
        if (e->button() == Qt::RightButton && hit.isValid()) {
            listEditExit();
            makeRowCurrent(hit.row());
        } else {
            listviewMouseDown(e->position().toPoint());
        }
    }
    // The list view still handles the press (selection) itself.
    return false;
}

void TForm1::listviewMouseDown(const QPoint &pos)
{
    // A name still being edited is committed for the row it belongs to before the press counts.
    listEditExit();
    const QModelIndex hit = listview->indexAt(pos);
    m_nameEditor->setClickedRow(hit.isValid() ? hit.row() : -1);
    if (!hit.isValid()) {
        listEdit->hide();
        // Once the preview has a player window, the label keeps naming what it plays.
        if (!m_player->isEmbedded()) {
            videoNamelabel->setText(QStringLiteral("Preview the source file"));
            videoNamelabel->adjustSize();
        }
        return;
    }
    const QHeaderView *h = listview->header();
    const int left = listview->visualRect(m_jobs->index(hit.row(), 0)).left() + h->sectionSize(JobList::SourceColumn)
                     + h->sectionSize(JobList::FileSizeColumn) + h->sectionSize(JobList::DurationColumn);
    const int width = h->sectionSize(JobList::DestinationColumn);
    if (pos.x() > left && pos.x() < left + width)
        m_nameEditor->open(left, width);
    else
        makeRowCurrent(hit.row());
}

void TForm1::makeRowCurrent(int row)
{
    listEdit->hide();
    LoadPreviewSource(row);
    const TStartRecord &job = m_jobs->record(row);
    pathdir->setText(FolderOfPath(job.OutputFile));
    profileBox->setCurrentIndex(ProfilePosition(profileNames(), job.ProfileName));
    ShowQualityLevel(job.VideoBitRate, true);
    ShowQualityLevel(job.AudioBitRate, false);
    SnapshotFolder = pathdir->text();
}


void TForm1::listEditChange() { m_nameEditor->change(); }
void TForm1::listEditKeyPress() { m_nameEditor->enter(); }
void TForm1::listEditExit() { m_nameEditor->commit(); }
