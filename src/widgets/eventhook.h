#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <functional>

// Hands the events of one object to a function, so a window can react to key, mouse and focus
// events of its plain child controls without subclassing them. The function returns true to
// swallow the event. It is called only while `lifetime` exists: a window passes an object that
// dies before its controls do, so no event reaches a window that is half destroyed.
class EventHook : public QObject
{
public:
    using Function = std::function<bool(QEvent *)>;

    static void install(QObject *target, const QObject *lifetime, Function function)
    {
        target->installEventFilter(new EventHook(target, lifetime, std::move(function)));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override { return m_lifetime && m_function(event); }

private:
    EventHook(QObject *parent, const QObject *lifetime, Function function)
        : QObject(parent), m_lifetime(lifetime), m_function(std::move(function))
    {
    }
    QPointer<const QObject> m_lifetime;
    Function m_function;
};
