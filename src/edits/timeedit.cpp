#include "edits/timeedit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QValidator>

namespace {

const QRegularExpression kClock(QStringLiteral("^[0-9]{2}:[0-9]{2}:[0-9]{2}$"));

// Accepts only a whole clock text: any edit that would leave something else is refused.
class ClockValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        return kClock.match(input).hasMatch() ? Acceptable : Invalid;
    }
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

TTimeEdit::TTimeEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setMaxLength(8);
    setValidator(new ClockValidator(this));
    // Pasting goes through the key filter; the menu, a middle click or a drop would not.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

int TTimeEdit::caret() const
{
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

void TTimeEdit::selectOneFromCaret()
{
    const int at = caret();
    setSelection(at, at < text().size() ? 1 : 0);
}

void TTimeEdit::takeBack()
{
    setText(m_before);
    setSelection(m_beforeCaret, m_beforeCaret < m_before.size() ? 1 : 0);
}

void TTimeEdit::typeText(const QString &replacement, int from, int length)
{
    m_before = text();
    m_beforeCaret = caret();
    setSelection(from, length);
    insert(replacement); // checked by the validator, as typing is
    if (text() != m_before)
        emit typed();
}

void TTimeEdit::pasteClock()
{
    // A whole clock text replaces the field; anything else is not a time and is ignored.
    const QString pasted = QGuiApplication::clipboard()->text().trimmed();
    if (kClock.match(pasted).hasMatch())
        typeText(pasted, 0, text().size());
}

void TTimeEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteClock();
        return;
    }
    // Taking characters out would break the form; undoing would skip the field's check.
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Delete) || event->matches(QKeySequence::Undo)
        || event->matches(QKeySequence::Redo) || event->matches(QKeySequence::DeleteStartOfWord)
        || event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteEndOfLine)
        || event->key() == Qt::Key_Delete) {
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        const int at = caret();
        if (at > 0)
            setSelection(at - 1, 1);
        return;
    }
    // The overwrite selection moves by one character; it is made again at the key's release.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        const int at = caret();
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            deselect();
            setCursorPosition(qBound(0, at + (event->key() == Qt::Key_Left ? -1 : 1), int(text().size())));
            return;
        }
    }
    const QString typedText = event->text();
    const bool character = !typedText.isEmpty() && typedText.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!character) {
        QLineEdit::keyPressEvent(event); // moving, Tab, Enter and Escape as usual
        return;
    }
    const QChar c = typedText.at(0);
    const int at = caret();
    if (!isDigit(c) || at >= text().size() || text().at(at) == QLatin1Char(':'))
        return;
    typeText(QString(c), at, 1);
}

void TTimeEdit::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    selectOneFromCaret();
}

void TTimeEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton)
        return; // the X11 selection would be pasted unchecked
    QLineEdit::mousePressEvent(event);
    selectOneFromCaret();
}

void TTimeEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton)
        return;
    QLineEdit::mouseReleaseEvent(event);
    selectOneFromCaret();
}

void TTimeEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    selectOneFromCaret();
}

void TTimeEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Tabbing in would select the whole text; the overwrite editing starts at the first digit.
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        setSelection(0, text().isEmpty() ? 0 : 1);
}
