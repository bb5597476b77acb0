#include "widgets/messages.h"

#include "base/clocktext.h"
#include "platform/windowtitle.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace Messages {

namespace {
Handler g_handler;
}

void ShowCaughtError(std::exception_ptr error)
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const EConvertError &e) {
        ShowError(e.message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("An unknown error ended the action."));
    }
}

void RunGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &) {
        ShowCaughtError(std::current_exception());
    }
}

void SetHandler(Handler handler)
{
    g_handler = std::move(handler);
}

QMessageBox::StandardButton Show(Kind kind, QWidget *owner, const QString &text, const QString &details,
                                 QMessageBox::StandardButton defaultButton)
{
    if (g_handler)
        return g_handler(kind, text, details);

    QWidget *main = owner ? owner->window() : QApplication::activeWindow();
    QMessageBox box(main);
    box.setText(text);
    if (!details.isEmpty())
        box.setDetailedText(details);
    switch (kind) {
    case Kind::Plain:
    case Kind::Error:
        box.setWindowTitle(QStringLiteral("Clipwright"));
        box.setIcon(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Confirm:
        box.setWindowTitle(QStringLiteral("Clipwright"));
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Kind::Information:
        box.setWindowTitle(QStringLiteral("Clipwright"));
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Yes);
        break;
    case Kind::Warning:
        box.setWindowTitle(QStringLiteral("System Message"));
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Untitled:
        box.setWindowTitle(QString());
        box.setStandardButtons(QMessageBox::Ok);
        box.winId();
        ShowWithoutTitle(box.windowHandle());
        break;
    }
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    if ((kind == Kind::Confirm || kind == Kind::Information) && main)
        box.move(main->x() + 310, main->y() + 150);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace Messages
