/*
 * Paints the widget with one skin picture stretched over its whole rect, using the rendering
 * SkinPicture gives for the painter's device pixel ratio. Without a picture it fills the fallback
 * colour. An optional translucent amber frame can be drawn on top. A mouse press is reported
 * through mousePressed with its button and then accepted.
 */
#include "widgets/imagepanel.h"

#include <QMouseEvent>
#include <QPainter>

TImagePanel::TImagePanel(QWidget *parent)
    : QWidget(parent)
{
}

void TImagePanel::setPicture(const QString &file)
{
    m_picture = SkinPicture(file);
    update();
}

void TImagePanel::setHighlighted(bool on)
{
    m_highlighted = on;
    update();
}

void TImagePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_picture.isNull())
        p.fillRect(rect(), m_fallback);
    else
        p.drawPixmap(rect(), m_picture.forRatio(p.device()->devicePixelRatio()));
    if (m_highlighted) {
        // The skin's drop colour: a warm frame that stands out from every teal.
        p.setPen(QPen(QColor(0xf2, 0xb7, 0x05), 3));
        p.setBrush(QColor(0xf2, 0xb7, 0x05, 28));
        // The half-pixel inset equals half the 3 px pen width, so the stroke stays inside the
        // widget.
        p.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

void TImagePanel::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event->button());
    event->accept();
}
