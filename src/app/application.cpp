#include "app/application.h"

#include "widgets/messages.h"

#include <QtCore/QDebug>

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // No display name: Qt would add it to every window's caption (" — Clipwright"), and the
    // captions are to read exactly as given.
    setApplicationName(QStringLiteral("Clipwright"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // Handlers that can fail catch their errors themselves (Messages::RunGuarded); one that
    // arrives here has already passed through Qt's frames, which is a fault of that handler.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        qWarning("An error escaped its handler: %s", e.what());
        Messages::ShowCaughtError(std::current_exception());
    }
    return false;
}
