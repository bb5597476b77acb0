#include "app/application.h"

#include "app/clocktext.h"

#include <QtWidgets/QMessageBox>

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
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Clipwright"), text, QMessageBox::Ok,
                    activeWindow());
    box.exec();
}
