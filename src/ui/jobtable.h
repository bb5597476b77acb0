#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class JobList;
class NameEditor;
class QItemSelectionModel;
class QLineEdit;
class QPoint;
class QTreeView;
class QWidget;
class TImagePanel;

// The file list's rows as the user handles them (the main window's listview over its JobList):
// the columns, the selection and what a choice applies to, moving a row, files dropped on the
// list or its empty panel (lit while dragged over), and presses on the rows: a press on a row's
// "Destination" cell opens the name editor over it, a press elsewhere on a row makes it current.
class JobTable : public QObject
{
    Q_OBJECT
public:
    // `nameEdit` is the in-place editor of output names (a child of the view's viewport);
    // `emptyPanel` shows in the list's place while it is empty.
    JobTable(QTreeView *view, QLineEdit *nameEdit, TImagePanel *emptyPanel, JobList *jobs);
    ~JobTable() override;

    NameEditor *nameEditor() const { return m_editor.get(); }
    // The folder the name editor gives a job without one of its own, and where the focus goes
    // once a name is committed.
    void setRenameFolder(std::function<QString()> folder);
    void setFocusAfterRename(QWidget *widget);
    // The name editor's handlers: its text changed, Enter, the editor left.
    void nameChanged();
    void nameEntered();
    void nameLeft();

    QItemSelectionModel *selection() const;
    // The selected rows, in list order.
    QList<int> selectedRows() const;
    // What a choice applies to: the selected rows, or the only row when nothing is selected;
    // never a row being converted, which keeps the target it started with.
    QList<int> targetRows() const;
    // The row of the selected job without selecting anything: the first selected row, or the
    // only row; -1 when there is none.
    int selectedJobRow() const;
    // Moves the first selected row one place up (-1) or down (+1); it stays selected and current.
    void moveSelected(int direction);
    // The left edge (in the viewport) and width of the "Destination" cell of `row`.
    std::pair<int, int> destinationCell(int row) const;

    // A press of the left button at `pos` in the viewport: a name still being edited is committed
    // first; then the editor opens over a "Destination" cell, or the row is made current. A row
    // being converted keeps its name: a press on its cell makes it current and says why.
    void press(const QPoint &pos);

signals:
    // A row was pressed: the window shows its choices and previews it.
    void rowMadeCurrent(int row);
    // A press beside the rows.
    void pressedBesideRows();
    // Local files dropped on the list or its empty panel, in order.
    void filesDropped(const QStringList &paths);

private:
    bool viewportEvent(class QEvent *event);

    QTreeView *m_view;
    QLineEdit *m_edit;
    TImagePanel *m_panel;
    JobList *m_jobs;
    std::unique_ptr<NameEditor> m_editor;
};
