#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

class QWidget;

// Takes local files dropped on the given widgets (text/uri-list) and hands their paths, each at
// most 499 characters, to a function; other drops are refused.
class FileDropTarget : public QObject
{
public:
    FileDropTarget(const QList<QWidget *> &widgets, std::function<void(const QStringList &)> dropped, QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void(const QStringList &)> m_dropped;
};
