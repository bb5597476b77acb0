#pragma once

#include <QtWidgets/QDialog>

class QAbstractButton;

// A small fixed-size modal dialog in the skin's frame (see BuildSkinnedDialogFrame), with its
// controls placed in the dialog's own coordinates, the title bar included. Enter presses the
// focused button or else the default one; Esc and the title bar's close button cancel.
class TSkinDialog : public QDialog
{
    Q_OBJECT
public:
    TSkinDialog(const QString &caption, const QSize &size, QWidget *parent);

    QWidget *titleBar() const { return m_title; }
    // The button Enter presses when no button has the focus.
    void setDefaultButton(QAbstractButton *button) { m_defaultButton = button; }
    QAbstractButton *defaultButton() const { return m_defaultButton; }
    // Places the dialog centred over `main` (the half cut toward zero), its top 94 pixels
    // below the main window's top: where every dialog opens.
    void placeOver(const QWidget *main);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_title = nullptr;
    QAbstractButton *m_defaultButton = nullptr;
};
