#pragma once

#include <QtWidgets/QAbstractButton>
#include <QPixmap>

// A skinned button: one picture each for the normal, pointer-over, pressed and disabled looks,
// with an optional text drawn over it.
class TPictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit TPictureButton(QWidget *parent = nullptr);

    // Loads skin/<name>-normal.png, -hover.png, -pressed.png and -disabled.png from the skin
    // folder; a missing look falls back to the normal picture.
    void setSkin(const QString &name);
    // Replaces only the disabled look (the start button shows the run's state through it).
    void setDisabledPictureFile(const QString &path);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_normal, m_hover, m_pressed, m_disabled;
    bool m_hovered = false;
};

// The folder the skin pictures are read from (InstallDir/skin).
QString SkinDir();
