#pragma once

#include <QtWidgets/QDialog>

class TSkinTitleBar;

// The frame of the program's small modal dialogs: the skin's title bar, whose close button
// closes the dialog as Cancel does, a white face, and a fixed size. The controls are placed
// in the dialog's own coordinates, the title bar included.
class TSkinDialog : public QDialog
{
    Q_OBJECT
public:
    TSkinDialog(const QString &caption, const QSize &size, QWidget *parent);

    TSkinTitleBar *titleBar() const { return m_title; }
    // Places the dialog centred over `main` (the half cut toward zero), its top 94 pixels
    // below the main window's top: where every dialog opens.
    void placeOver(const QWidget *main);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TSkinTitleBar *m_title;
};
