#pragma once

#include "widgets/skinpicture.h"

#include <QtWidgets/QAbstractButton>

// A skinned button: one picture each for the normal, pointer-over, pressed and disabled looks,
// with an optional text drawn over it. It takes focus from the keyboard (Tab) only, so a click
// never pulls focus out of a field; Space or Enter presses it, and the skin draws a ring round
// it while it has focus.
class TPictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TPictureButton(QWidget *parent = nullptr);

    // Loads skin/<name>-normal.png, -hover.png, -pressed.png and -disabled.png from the skin
    // folder (with their renderings for dense screens); a missing look falls back to the
    // normal picture.
    void setSkin(const QString &name);
    // Replaces only the disabled look (the start button shows the run's state through it).
    void setDisabledPictureFile(const QString &path);

    // A picture without an action (a tool bar separator): no focus, no pointer hand, mouse
    // presses pass through, and screen readers are told it is a separator, not a button.
    void setDecorative(bool decorative);
    bool isDecorative() const { return m_decorative; }

    // The hint shown when the pointer rests on the button and on the caption labels it carries;
    // a key given with setKey() is named after it.
    void setHint(const QString &hint);
    // Gives the button a key and names the key in its hint (after the hint's own text, or,
    // without a hint, after the button's name).
    void setKey(const QKeySequence &key);
    // The hint without the key's name.
    QString plainHint() const { return m_hint.isNull() ? toolTip() : m_hint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showHint();
    SkinPicture m_normal, m_hover, m_pressed, m_disabled;
    bool m_hovered = false;
    bool m_decorative = false;
    QString m_hint; // null until set: the tool tip is the hint
};

// The folder the skin pictures are read from (InstallDir/skin).
QString SkinDir();
