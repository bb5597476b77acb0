/*
 * Holds the application-wide style sheet as one text, puts the skin folder into its url()
 * references, and ApplySkin installs it with a window icon built from several sizes. Rules scoped
 * to #suiImagePanel1 reach only descendants of the widget with that object name; the rest match
 * every window, dialogs included.
 */
#include "widgets/skinstyle.h"

#include <QIcon>

// Combo boxes and line edits share one border, focus and disabled look. The combo's drop-down
// arrow has a picture for each of four states, while the slider, progress bar, tree header and
// text views get gradient or flat teal parts. TLogView and TPictureButton are matched by class
// name.
QString SkinStyleSheet(const QString &skinDir)
{
    // The main window's rules are scoped to its background panel, so dialogs (which keep
    // their own fonts and colours) only share the controls' teal look. Sizes are in pixels:
    // the layout is fixed in pixels, so the text must not grow with the screen's DPI.
    QString sheet = QStringLiteral(R"(
#suiImagePanel1 QWidget { font-family: "DejaVu Sans"; font-size: 11px; }
#suiImagePanel1 QLabel { color: #f1fbfa; background: transparent; }
#suiImagePanel1 QLabel:disabled { color: #a9cfcc; }
#suiImagePanel1 TPictureButton QLabel { color: #ffffff; }
#suiImagePanel1 TPictureButton QLabel:disabled { color: #8fc7c2; }
QLabel#appLabel { font-size: 13px; font-weight: bold; color: #ffffff; }
QLabel#videoNamelabel { color: #ffffff; }
QLabel#pretimeLabel { color: #d9f4f2; }
QLabel#progressEdit { color: #0a4f4c; }

QComboBox, QLineEdit {
    background: #fbfefe; color: #083b39;
    border: 1px solid #04403e; border-radius: 3px;
    selection-background-color: #14908a; selection-color: #ffffff;
}
QLineEdit { padding: 0 3px; }
QComboBox { padding: 0 4px; }
QComboBox:hover, QLineEdit:hover { border-color: #0b6864; }
QComboBox:focus, QLineEdit:focus { border: 1px solid #1a8d88; }
QComboBox:disabled, QLineEdit:disabled { background: #d7e2e1; color: #6d8584; }
QComboBox::drop-down {
    width: 16px; border: none; border-left: 1px solid #9fc9c6;
    border-top-right-radius: 3px; border-bottom-right-radius: 3px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #cfe8e6);
}
QComboBox::down-arrow { image: url(@SKIN@/combo-arrow-normal.png); width: 9px; height: 5px; }
QComboBox::down-arrow:hover { image: url(@SKIN@/combo-arrow-hover.png); }
QComboBox::down-arrow:on { image: url(@SKIN@/combo-arrow-pressed.png); }
QComboBox::down-arrow:disabled { image: url(@SKIN@/combo-arrow-disabled.png); }
QComboBox QAbstractItemView {
    background: #ffffff; color: #083b39; border: 1px solid #04403e;
    selection-background-color: #14908a; selection-color: #ffffff; outline: 0;
}

QTreeView {
    background: #ffffff; alternate-background-color: #eef7f7; color: #0b2f2e;
    border: 1px solid #04403e;
    selection-background-color: #14908a; selection-color: #ffffff;
}
QTreeView::item:selected { background: #14908a; color: #ffffff; }
QHeaderView::section {
    color: #ffffff; font-weight: bold; padding: 2px 4px;
    border: none; border-right: 1px solid #0a5e5b; border-bottom: 1px solid #04403e;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2fa29d, stop:1 #0d726e);
}

QSlider::groove:horizontal {
    height: 4px; border-radius: 2px; margin: 0 2px;
    background: #053e3c; border-bottom: 1px solid #2f9e98;
}
QSlider::sub-page:horizontal {
    border-radius: 2px; margin: 0 2px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #9ff0ea, stop:1 #4fc2bb);
}
QSlider::handle:horizontal {
    width: 10px; margin: -7px 0; border-radius: 3px; border: 1px solid #04403e;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #bfe3e0);
}
QSlider::handle:horizontal:hover { background: #ffffff; }
QSlider::handle:horizontal:disabled { background: #a6b8b7; border-color: #5d7473; }
QSlider::sub-page:horizontal:disabled { background: #6d8e8c; }

QProgressBar {
    border: 1px solid #04403e; border-radius: 3px; background: #eaf5f4;
    color: #063f3d; font-weight: bold; text-align: center;
}
QProgressBar::chunk {
    border-radius: 2px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #a5ebe5, stop:1 #5fc4bd);
}

QPlainTextEdit, QTextEdit, TLogView {
    background: #ffffff; color: #0b2f2e; border: 1px solid #7d9998;
    selection-background-color: #14908a; selection-color: #ffffff;
}
QToolTip { color: #083b39; background: #f3fbfa; border: 1px solid #0b6864; padding: 2px; }
)");
    // Every @SKIN@ is replaced: with skinDir S the arrow becomes url(S/combo-arrow-normal.png).
    return sheet.replace(QStringLiteral("@SKIN@"), skinDir);
}

void ApplySkin(QApplication &app, const QString &skinDir)
{
    // Replaces the application's whole sheet; TSkinDialog adds its extra rules on each dialog on
    // top of this one.
    app.setStyleSheet(SkinStyleSheet(skinDir));
    QIcon icon;
    // Each size is its own file, so the platform can take the closest one: 48 reads
    // skinDir/clipwright-48.png for a 48×48 slot.
    for (int px : {16, 32, 48, 64, 128, 256})
        icon.addFile(skinDir + QStringLiteral("/clipwright-%1.png").arg(px), QSize(px, px));
    // Windows without an icon of their own show this one.
    app.setWindowIcon(icon);
}
