#pragma once

#include <QObject>
#include <QtWidgets/QWidget>
#include <functional>

// Lights up a drop area while files are dragged over it: `show(true)` when a drag that carries
// files enters any of the watched widgets, `show(false)` when it leaves or is dropped. It only
// watches; the widgets take the drop themselves.
class DropHighlight : public QObject
{
public:
    static void install(const QList<QWidget *> &watched, std::function<void(bool)> show);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DropHighlight(QObject *parent, std::function<void(bool)> show) : QObject(parent), m_show(std::move(show)) {}
    std::function<void(bool)> m_show;
    bool m_on = false;
};
