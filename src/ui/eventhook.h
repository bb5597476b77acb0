#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

// Hands the events of one object to a function, so a window can react to key, mouse and focus
// events of its plain child controls without subclassing them. The function returns true to
// swallow the event. The hook lives as long as the watched object.
class EventHook : public QObject
{
public:
    using Function = std::function<bool(QEvent *)>;

    static void install(QObject *target, Function function)
    {
        target->installEventFilter(new EventHook(target, std::move(function)));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return m_function(event); }

private:
    EventHook(QObject *parent, Function function) : QObject(parent), m_function(std::move(function)) {}
    Function m_function;
};
