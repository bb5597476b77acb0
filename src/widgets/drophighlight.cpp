/*
 * An event filter that tracks whether a drag carrying URLs is over any watched widget, and calls
 * `show` only when that on/off state changes. One filter object, parented to the first widget, is
 * shared by all the watched widgets.
 */
#include "widgets/drophighlight.h"

#include <QDragEnterEvent>
#include <QMimeData>

void DropHighlight::install(const QList<QWidget *> &watched, std::function<void(bool)> show)
{
    if (watched.isEmpty())
        return;
    auto *highlight = new DropHighlight(watched.first(), std::move(show));
    for (QWidget *w : watched)
        w->installEventFilter(highlight);
}

bool DropHighlight::eventFilter(QObject *, QEvent *event)
{
    bool on = m_on;
    switch (event->type()) {
    case QEvent::DragEnter:
        on = static_cast<QDragEnterEvent *>(event)->mimeData()->hasUrls();
        break;
    case QEvent::DragLeave:
    case QEvent::Drop:
        on = false;
        break;
    default:
        return false;
    }
    if (on != m_on) {
        m_on = on;
        m_show(on);
    }
    return false; // the widget handles the drag as ever
}
