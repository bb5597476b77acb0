#include "app/application.h"

#include "base/clocktext.h"

#include "widgets/messages.h"

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // No display name: Qt would add it to every window's caption (" — Clipwright"), and the
    // captions are to read exactly as given.
    setApplicationName(QStringLiteral("Clipwright"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EConvertError &e) {
        Messages::ShowError(e.message());
    } catch (const std::exception &e) {
        Messages::ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}
