#pragma once

#include <QtWidgets/QWidget>
#include <QPixmap>

// A panel that shows one skin picture across its whole area (a plain colour without one).
class TImagePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TImagePanel(QWidget *parent = nullptr);
    void setPicture(const QString &file);
    void setFallbackColor(const QColor &c) { m_fallback = c; update(); }

signals:
    void mousePressed(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap m_picture;
    QColor m_fallback{0x00, 0x80, 0x80};
};
