#pragma once

#include "widgets/skinpicture.h"

#include <QtWidgets/QWidget>

// A panel that shows one skin picture across its whole area (a plain colour without one), in
// the rendering made for the screen's density.
class TImagePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TImagePanel(QWidget *parent = nullptr);
    void setPicture(const QString &file);
    void setFallbackColor(const QColor &c) { m_fallback = c; update(); }
    // A lit frame round the panel (files dragged over it).
    void setHighlighted(bool on);

signals:
    void mousePressed(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    SkinPicture m_picture;
    QColor m_fallback{0x00, 0x80, 0x80};
    bool m_highlighted = false;
};
