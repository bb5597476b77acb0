#include "widgets/imagepanel.h"

#include <QMouseEvent>
#include <QPainter>

TImagePanel::TImagePanel(QWidget *parent)
    : QWidget(parent)
{
}

void TImagePanel::setPicture(const QString &file)
{
    m_picture = QPixmap(file);
    update();
}

void TImagePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_picture.isNull())
        p.fillRect(rect(), m_fallback);
    else
        p.drawPixmap(rect(), m_picture);
}

void TImagePanel::mousePressEvent(QMouseEvent *event)
{
    emit mousePressed(event->button());
    event->accept();
}
