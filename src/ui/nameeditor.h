#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <functional>

class JobList;
class QEvent;
class QLineEdit;
class QTreeView;
class QWidget;

// The in-place editor of a job's output name (the main window's listEdit): it opens over a row's
// "Destination" cell, the cell follows the typing, Enter or leaving the editor commits the name
// (CommitRename: completed, freed from clashes, "File exists,rewrite?" with No as its default;
// a converted row's file is renamed with it), and Esc takes the typing back. It does not open
// over a row being converted.
class NameEditor : public QObject
{
    Q_OBJECT
public:
    NameEditor(QLineEdit *edit, QTreeView *view, JobList *jobs);

    // The folder a job without one of its own is given (the destination field's text).
    std::function<QString()> fieldFolder;
    // Where the focus goes once a name is committed (the Open button).
    QWidget *focusAfter = nullptr;
    // Told which file "File exists,rewrite?" is about, just before it is asked (tests follow the
    // answer to that very file).
    std::function<void(const QString &existingPath)> beforeQuestion;

    bool isEditing() const { return m_editing; }
    // The row of the last press on the list (none for a press beside the rows).
    void setClickedRow(int row);
    // Opens over the clicked row's "Destination" cell, which starts at `left` (in the list's
    // viewport) and is `width` wide.
    void open(int left, int width);
    // The handlers: the text changed, Enter, the editor left, Esc.
    void change();
    void enter();
    void commit();
    void cancel();

private:
    bool event(QEvent *event);
    void showOutputName();

    QLineEdit *m_edit;
    QTreeView *m_view;
    JobList *m_jobs;
    QPersistentModelIndex m_clickedRow;
    bool m_editing = false;
    QString m_before;
};
