/*
 * Shared pieces of the small skinned dialogs: a focusable caption button that draws a dotted ring
 * while it has focus, a frameless fixed-size frame with the skin title bar over a white panel, and
 * the Enter-key rule that presses the focused button or the default one.
 */
#include "widgets/dialogparts.h"

#include "widgets/skintitlebar.h"

#include <QKeyEvent>
#include <QPainter>

TDialogButton::TDialogButton(const QString &caption, QWidget *parent)
    : TPictureButton(parent)
{
    setSkin(QStringLiteral("textbutton"));
    setText(caption);
    setAccessibleName(caption.trimmed());
    setFocusPolicy(Qt::StrongFocus);
}

void TDialogButton::paintEvent(QPaintEvent *event)
{
    TPictureButton::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(this);
    QPen pen(Qt::white);
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    p.drawRect(rect().adjusted(2, 2, -3, -3));
}

QWidget *BuildSkinnedDialogFrame(QDialog *dialog, const QString &caption, QSize size)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setWindowTitle(caption);
    dialog->setModal(true);
    dialog->setFixedSize(size);

    auto *title = new TSkinTitleBar(caption, false, dialog);
    title->setGeometry(0, 0, size.width(), TSkinTitleBar::Height);
    QObject::connect(title, &TSkinTitleBar::closeClicked, dialog, &QDialog::reject);

    auto *panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("dialogPanel"));
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);
    // The frame's edge, in the title bar's teal, so the white panel does not melt into a white
    // window behind it.
    dialog->setStyleSheet(QStringLiteral("QDialog { background: #0b6b6b; }"));
    // The panel is inset 1 px on the left, right and bottom, below the title bar, so the teal
    // dialog background shows as a thin border. For a 504-wide dialog the panel is 502 wide.
    panel->setGeometry(1, TSkinTitleBar::Height, size.width() - 2, size.height() - TSkinTitleBar::Height - 1);
    return panel;
}

bool PressDefaultButton(QDialog *dialog, QKeyEvent *event, QAbstractButton *defaultButton)
{
    // Any modifier other than the keypad flag, such as Shift or Ctrl, leaves the key unused. Enter
    // on the keypad carries KeypadModifier, so it still counts.
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    auto *focused = qobject_cast<QAbstractButton *>(dialog->focusWidget());
    QAbstractButton *target = focused && focused->isEnabled() ? focused : defaultButton;
    if (target && target->isEnabled())
        target->click();
    // True even when neither button was enabled, so Enter never falls through to QDialog's own
    // handling.
    return true;
}
