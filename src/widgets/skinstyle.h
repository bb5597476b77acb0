#pragma once

#include <QtWidgets/QApplication>

// The application style sheet: the look of the controls that are not skin pictures (combo
// boxes, edits, the file list, the slider, the progress bar, labels), in the skin's teal.
// `skinDir` is the folder of the skin pictures (the drop-down arrow).
QString SkinStyleSheet(const QString &skinDir);

// Gives the application its style sheet and its icon (read from `skinDir`). Call it before
// any window is built, so labels size themselves in the skin's fonts.
void ApplySkin(QApplication &app, const QString &skinDir);
