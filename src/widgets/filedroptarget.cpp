/*
 * Accepts drags carrying URLs over each given widget and, on a drop, hands the local file paths to
 * the callback. The filter consumes these events, so the widgets' own drag handling does not run
 * for them.
 */
#include "widgets/filedroptarget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QtWidgets/QWidget>

FileDropTarget::FileDropTarget(const QList<QWidget *> &widgets, std::function<void(const QStringList &)> dropped,
                               QObject *parent)
    : QObject(parent), m_dropped(std::move(dropped))
{
    for (QWidget *w : widgets) {
        w->setAcceptDrops(true);
        w->installEventFilter(this);
    }
}

bool FileDropTarget::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDropEvent *>(event);
        if (!e->mimeData()->hasUrls())
            return false;
        e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        QStringList names;
        for (const QUrl &url : e->mimeData()->urls()) {
            if (url.isLocalFile())
                names << url.toLocalFile().left(499);
        }
        // The drop is accepted even when no URL was a local file; in that case the callback is not
        // called.
        e->acceptProposedAction();
        if (!names.isEmpty())
            m_dropped(names);
        return true;
    }
    default:
        return false;
    }
}
