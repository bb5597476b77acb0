/*
 * Draws a selection band under a horizontal slider's track and holds the band's two ends in slider
 * units. Each setter repaints and emits selectionChanged only when its value really changes.
 * paintEvent maps both ends to pixels using the style's handle geometry, then lets the base slider
 * paint its track and handle over the band.
 */
#include "edits/selectionslider.h"

#include <QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionSlider>

TSelectionSlider::TSelectionSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TSelectionSlider::setSelStart(int value)
{
    // Setting the value it already has neither repaints nor emits, so a listener that sets the
    // same value back goes no further.
    if (value == m_selStart)
        return;
    m_selStart = value;
    update();
    emit selectionChanged();
}

void TSelectionSlider::setSelEnd(int value)
{
    if (value == m_selEnd)
        return;
    m_selEnd = value;
    update();
    emit selectionChanged();
}

void TSelectionSlider::paintEvent(QPaintEvent *event)
{
    // The band lies under the track, so the handle is drawn over it.
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // The band's ends run between the handle's centre positions. With width 278 and a 20-pixel
    // handle, span is 258, so values map to x from 10 to 268.
    const int span = width() - handle.width();
    const auto xOf = [&](int v) {
        return handle.width() / 2
               + QStyle::sliderPositionFromValue(minimum(), maximum(), qBound(minimum(), v, maximum()), span);
    };
    QPainter p(this);
    const int from = xOf(m_selStart), to = xOf(m_selEnd);
    if (to > from)
        p.fillRect(QRect(from, height() - 5, to - from, 4), QColor(0x14, 0x90, 0x8a));
    p.end();
    QSlider::paintEvent(event);
}
