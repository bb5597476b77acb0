/*
 * Builds a fixed-size skinned modal dialog. BuildSkinnedDialogFrame runs first; the constructor
 * then finds the title bar, sets a 12-pixel font and appends its own rules with @SKIN@ replaced by
 * the skin folder. keyPressEvent hands each key to PressDefaultButton, with the stored default
 * button, before QDialog sees it.
 */
#include "widgets/skindialog.h"

#include "widgets/dialogparts.h"
#include "widgets/skintitlebar.h"

#include <QKeyEvent>

namespace {

// The controls these dialogs have beyond the application's sheet, in the skin's teal.
const char *const kDialogSheet = R"(
QLabel { color: #083b39; }
QLabel:disabled { color: #7d908f; }
QGroupBox { color: #0b5f5b; font-weight: bold; border: 1px solid #9fc9c6; border-radius: 4px; margin-top: 7px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QLineEdit:read-only { background: #eef7f7; }
QSpinBox {
    background: #fbfefe; color: #083b39; border: 1px solid #04403e; border-radius: 3px;
    padding: 0 2px; selection-background-color: #14908a; selection-color: #ffffff;
}
QSpinBox:focus { border: 1px solid #1a8d88; background: #e9f7f6; }
QSpinBox::up-button, QSpinBox::down-button {
    subcontrol-origin: border; width: 14px; border-left: 1px solid #9fc9c6;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #cfe8e6);
}
QSpinBox::up-button { subcontrol-position: top right; border-top-right-radius: 3px; border-bottom: 1px solid #9fc9c6; }
QSpinBox::down-button { subcontrol-position: bottom right; border-bottom-right-radius: 3px; }
QSpinBox::up-button:pressed, QSpinBox::down-button:pressed { background: #bfe3e0; }
QSpinBox::up-arrow { image: url(@SKIN@/spin-arrow-normal.png); width: 7px; height: 4px; }
QSpinBox::up-arrow:disabled, QSpinBox::up-arrow:off { image: url(@SKIN@/spin-arrow-disabled.png); }
QSpinBox::down-arrow { image: url(@SKIN@/combo-arrow-normal.png); width: 7px; height: 4px; }
QSpinBox::down-arrow:disabled, QSpinBox::down-arrow:off { image: url(@SKIN@/combo-arrow-disabled.png); }
QSlider:focus { background: #e9f7f6; }
TTimeEdit, QLineEdit#Edit3 { padding: 0; font-size: 11px; }
)";

} // namespace

TSkinDialog::TSkinDialog(const QString &caption, const QSize &size, QWidget *parent)
    : QDialog(parent)
{
    BuildSkinnedDialogFrame(this, caption, size);
    // Looked up after the frame is built; findChild gives null when no TSkinTitleBar exists, and
    // titleBar() then returns null.
    m_title = findChild<TSkinTitleBar *>();
    QFont text(QStringLiteral("DejaVu Sans"));
    text.setPixelSize(12);
    setFont(text);
    // Appended after whatever sheet the frame set, so these rules come later and win ties of equal
    // specificity.
    setStyleSheet(styleSheet() + QString::fromLatin1(kDialogSheet).replace(QStringLiteral("@SKIN@"), SkinDir()));
}

void TSkinDialog::placeOver(const QWidget *main)
{
    // With main at x 100 and width 800, and a dialog 300 wide: 100 + 500 / 2 = 350. Integer
    // division truncates, so a dialog one pixel wider than main gives -1 / 2 = 0.
    move(main->x() + (main->width() - width()) / 2, main->y() + 94);
}

void TSkinDialog::keyPressEvent(QKeyEvent *event)
{
    // Only keys that PressDefaultButton reports unhandled reach QDialog, which rejects on Esc.
    if (!PressDefaultButton(this, event, m_defaultButton))
        QDialog::keyPressEvent(event);
}
