/*
 * Shows message boxes and records each one while it is open, so a message can be withdrawn by its
 * text. Show registers an entry for the length of the call, then either asks the handler set by
 * SetHandler or runs a modal QMessageBox. A withdrawn entry answers No whatever was pressed.
 * ShowCaughtError and RunGuarded turn exceptions into error messages.
 */
#include "widgets/messages.h"

#include "base/clocktext.h"
#include "platform/windowtitle.h"

#include <QPointer>
#include <QScopeGuard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace Messages {

namespace {
// When set, every Show is answered by this function and no real box is built.
Handler g_handler;

// The boxes open now, innermost last, each with its text; and whether the one a test's handler
// is answering was withdrawn meanwhile.
struct Open
{
    QPointer<QMessageBox> box;
    QString text;
    bool withdrawn = false;
};
// Holds addresses of the Open records on Show's stack; its scope guard removes each record on
// every return, so no entry outlives its frame. Nested calls append in order.
QList<Open *> g_open;

} // namespace

void Withdraw(const QString &text)
{
    // Every open entry with exactly this text is marked withdrawn and, if it has a real box,
    // closed with No. Entries that are already withdrawn are skipped, so done is called at most
    // once per box.
    for (Open *open : g_open) {
        if (open->text != text || open->withdrawn)
            continue;
        open->withdrawn = true;
        if (open->box)
            open->box->done(QMessageBox::No);
    }
}

bool IsWithdrawn(const QString &text)
{
    for (const Open *open : g_open)
        if (open->text == text && open->withdrawn)
            return true;
    return false;
}

void ShowCaughtError(std::exception_ptr error)
{
    // A null pointer shows nothing. The handlers are tried in order, so an EConvertError shows its
    // own message() before the general std::exception case.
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
    // The box pointer starts null and is set only once the real box exists, so a Withdraw before
    // then only sets the flag.
    Open open{nullptr, text};
    g_open.append(&open);
    const auto closed = qScopeGuard([&open] { g_open.removeOne(&open); });
    if (g_handler) {
        const QMessageBox::StandardButton answer = g_handler(kind, text, details);
        return open.withdrawn ? QMessageBox::No : answer;
    }

    // The box is parented to the owner's top-level window, or else to the active window, which may
    // be null.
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
        // winId creates the native window, so windowHandle() is not null for ShowWithoutTitle.
        box.winId();
        ShowWithoutTitle(box.windowHandle());
        break;
    }
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // Confirm and Information boxes sit at a fixed offset from the main window: a window at
    // (100,80) puts the box at (410,230).
    if ((kind == Kind::Confirm || kind == Kind::Information) && main)
        box.move(main->x() + 310, main->y() + 150);
    open.box = &box;
    const int answer = box.exec();
    return open.withdrawn ? QMessageBox::No : QMessageBox::StandardButton(answer);
}

} // namespace Messages
