#include "ui/jobtablemenu.h"

#include "widgets/eventhook.h"
#include "widgets/picturebutton.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeView>

JobTableMenu::JobTableMenu(QTreeView *view, const std::vector<Entry> &entries, QWidget *parent)
    : m_view(view), m_menu(new QMenu(parent))
{
    m_menu->setObjectName(QStringLiteral("listMenu"));
    for (const auto &[text, button] : entries) {
        QAction *action = m_menu->addAction(QString::fromLatin1(text));
        action->setData(QVariant::fromValue(static_cast<QObject *>(button)));
        if (!button->shortcut().isEmpty())
            action->setShortcut(button->shortcut());
        // The shortcut belongs to the button; the menu only shows it.
        action->setShortcutContext(Qt::WidgetShortcut);
        TPictureButton *target = button;
        connect(action, &QAction::triggered, target, [target] { target->click(); });
    }
    // A press of the right button asks on the rows (viewport); the menu key on the list itself.
    EventHook::install(view->viewport(), this, [this](QEvent *event) {
        if (event->type() != QEvent::ContextMenu)
            return false;
        popupAt(static_cast<QContextMenuEvent *>(event)->pos());
        return true;
    });
    // Shift+F10 asks as the Menu key does, as desktops have it.
    EventHook::install(view, this, [this](QEvent *event) {
        const bool menuKey = event->type() == QEvent::ContextMenu
                             && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
        const bool shiftF10 = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F10
                              && static_cast<QKeyEvent *>(event)->modifiers() == Qt::ShiftModifier;
        if (!menuKey && !shiftF10)
            return false;
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid())
            popupAt(m_view->visualRect(current).center());
        return true;
    });
}

void JobTableMenu::popupAt(const QPoint &pos)
{
    if (!m_view->indexAt(pos).isValid())
        return;
    // Each entry is live exactly when its button is, now.
    for (QAction *action : m_menu->actions())
        if (auto *button = qobject_cast<TPictureButton *>(action->data().value<QObject *>()))
            action->setEnabled(button->isEnabled());
    m_menu->popup(m_view->viewport()->mapToGlobal(pos));
}
