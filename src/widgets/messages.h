#pragma once

#include <QString>
#include <QtWidgets/QMessageBox>
#include <exception>
#include <functional>
#include <utility>

class QWidget;

// Every message box the program shows goes through here, so tests can see the texts and
// answer them instead of a person.
namespace Messages {

enum class Kind {
    Plain,       // OK button, title "Clipwright"
    Confirm,     // Yes and No, placed at the main window's left + 310, top + 150
    Information, // a single Yes button, placed like Confirm
    Warning,     // warning icon, title "System Message"
    Error,       // the general error handler's box
    Untitled,    // OK, empty caption
};

// Shows a box of the given kind; returns the button pressed (QMessageBox::Ok, Yes or No). The
// caption is exactly the kind's: the program's name is not added to it, and an empty one stays
// empty. Non-empty `details` are offered under the box's "Show Details..." button, leaving its
// text and buttons as they are.
// `defaultButton`, when given, is the button Enter presses (else the box's own choice).
QMessageBox::StandardButton Show(Kind kind, QWidget *owner, const QString &text,
                                 const QString &details = QString(),
                                 QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

inline void ShowMessage(QWidget *owner, const QString &text) { Show(Kind::Plain, owner, text); }
// The program's one error display: a conversion error or any other exception that ends a
// handler is shown here, and the program goes on.
inline void ShowError(const QString &text) { Show(Kind::Error, nullptr, text); }
// Yes and No; No is the default where Yes would destroy something.
inline bool Confirm(QWidget *owner, const QString &text, QMessageBox::StandardButton defaultButton = QMessageBox::Yes)
{
    return Show(Kind::Confirm, owner, text, QString(), defaultButton) == QMessageBox::Yes;
}

// Closes the open question with this text, if one is open, as if No had been answered: for a
// question that the world has answered meanwhile (the list it would stop has ended).
void Withdraw(const QString &text);
// For tests answering in a handler: the question with this text was withdrawn while it was open.
bool IsWithdrawn(const QString &text);

// Runs a handler that Qt calls. A conversion error (or any other exception) that ends it is
// shown by the one error display above, right here at the handler's edge: it must not travel on
// through Qt's own frames, which are built without cleanups for exceptions, so their objects
// would leak and their state could be left half-changed.
void RunGuarded(const std::function<void()> &handler);
// Shows a caught exception (std::current_exception() in the catch block) as RunGuarded does.
// A null one shows nothing.
void ShowCaughtError(std::exception_ptr error);

// As a slot for connect(): Guarded(this, &Class::handler) or Guarded([..] { .. }).
template <typename Object, typename Class, typename... Args>
auto Guarded(Object *object, void (Class::*handler)(Args...))
{
    return [object, handler](Args... args) { RunGuarded([&] { (object->*handler)(args...); }); };
}
template <typename Handler>
auto Guarded(Handler handler)
{
    return [handler = std::move(handler)](auto &&...args) { RunGuarded([&] { handler(args...); }); };
}

// For tests: every box is handed to this function instead of being shown.
using Handler = std::function<QMessageBox::StandardButton(Kind, const QString &text, const QString &details)>;
void SetHandler(Handler handler);

} // namespace Messages
