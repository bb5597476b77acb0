#include "app/application.h"

#include "app/clocktext.h"

#include "ui/messages.h"

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Clipwright"));
    setApplicationDisplayName(QStringLiteral("Clipwright"));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const EConvertError &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
    return false;
}

void TApplication::showError(const QString &text)
{
    Messages::Show(Messages::Kind::Error, nullptr, text);
}
