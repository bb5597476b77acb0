#pragma once

#include <QtWidgets/QWidget>

class QLabel;
class TPictureButton;

// The skin's title bar for our small windows: caption, optional icon, a close button, and
// dragging it moves the window.
class TSkinTitleBar : public QWidget
{
    Q_OBJECT
public:
    TSkinTitleBar(const QString &caption, bool withIcon, QWidget *parent);
    static constexpr int Height = 22;

signals:
    void closeClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_caption;
    TPictureButton *m_close;
};
