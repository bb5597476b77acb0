#pragma once

#include "widgets/picturebutton.h"

#include <QtWidgets/QDialog>

class TSkinTitleBar;

// A skinned caption button for the small dialogs: it takes the keyboard focus (Tab reaches it,
// Space presses it), shows a ring while it has the focus, and is named by its caption for
// screen readers.
class TDialogButton : public TPictureButton
{
    Q_OBJECT
public:
    TDialogButton(const QString &caption, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The skinned frame of a small fixed-size dialog, as the about box has it: a frameless window
// with the skin's title bar (its close button rejects the dialog) and a white panel below it.
// Returns the panel, on which the dialog places its controls.
QWidget *BuildSkinnedDialogFrame(QDialog *dialog, const QString &caption, QSize size);

// What Enter does in a dialog without push buttons: a focused button is pressed, anything else
// presses `defaultButton`. True when the key was used.
bool PressDefaultButton(QDialog *dialog, QKeyEvent *event, QAbstractButton *defaultButton);
