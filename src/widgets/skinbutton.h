#pragma once

#include <QPixmap>
#include <QtWidgets/QPushButton>

// A push button in the skin's pictures (normal, pointer-over, pressed and disabled looks) for
// the dialogs: unlike the main window's picture buttons it takes the keyboard focus, shows it,
// and can be a dialog's default button, so a dialog works without a mouse.
class TSkinButton : public QPushButton
{
    Q_OBJECT
public:
    // `skin` names the pictures skin/<skin>-normal.png … (see TPictureButton::setSkin); an
    // empty name draws the skin's plain button face.
    TSkinButton(const QString &skin, const QString &text, QWidget *parent);
    void setSkin(const QString &skin);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_normal, m_hover, m_pressed, m_disabled;
};
