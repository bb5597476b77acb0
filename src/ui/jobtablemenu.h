#pragma once

#include <QObject>
#include <utility>
#include <vector>

class QMenu;
class QPoint;
class QTreeView;
class TPictureButton;

// The menu of a row of the file list: it offers what the given buttons offer, for the row under
// the pointer, or for the current row when the keyboard asks (the Menu key, Shift+F10). Each
// entry presses its button and is live exactly when the button is; a button's key shows beside
// its entry but stays the button's.
class JobTableMenu : public QObject
{
    Q_OBJECT
public:
    using Entry = std::pair<const char *, TPictureButton *>;
    JobTableMenu(QTreeView *view, const std::vector<Entry> &entries, QWidget *parent);

    QMenu *menu() const { return m_menu; }
    // Opens the menu over the row at `pos` (in the list's viewport); nothing off the rows.
    void popupAt(const QPoint &pos);

private:
    QTreeView *m_view;
    QMenu *m_menu;
};
