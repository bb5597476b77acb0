/*
 * Draws a button from skin pictures, one for each state, and picks disabled, pressed, hovered or
 * normal in that order at each paint. A missing state picture falls back to the normal one. With
 * no picture at all, a rounded face in fixed colours is drawn instead, and the caption is drawn
 * over either one.
 */
#include "ui/picturebutton.h"

#include "app/paths.h"

#include <QFileInfo>
#include <QPainter>
#include <QtWidgets/QStyleOption>

QString SkinDir()
{
    return Paths().InstallDir + QStringLiteral("/skin");
}

TPictureButton::TPictureButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // NoFocus keeps a click from taking the keyboard focus away from the control that holds it.
    setFocusPolicy(Qt::NoFocus);
}

void TPictureButton::setSkin(const QString &name)
{
    const QString base = SkinDir() + QLatin1Char('/') + name;
    m_normal = QPixmap(base + QStringLiteral("-normal.png"));
    auto look = [&](const char *suffix) {
        QPixmap p(base + QLatin1String(suffix));
        // A missing state picture gives the normal one, so a skin needs only its -normal.png.
        return p.isNull() ? m_normal : p;
    };
    m_hover = look("-hover.png");
    m_pressed = look("-pressed.png");
    m_disabled = look("-disabled.png");
    update();
}

void TPictureButton::setPictureFile(const QString &path)
{
    // One picture serves all four states; setDisabledPictureFile can replace the disabled one
    // afterwards.
    m_normal = m_hover = m_pressed = m_disabled = QPixmap(path);
    update();
}

void TPictureButton::setDisabledPictureFile(const QString &path)
{
    const QPixmap p(path);
    // A file that does not load leaves the previous disabled picture in place.
    if (!p.isNull())
        m_disabled = p;
    update();
}

QSize TPictureButton::sizeHint() const
{
    // The device-independent size stops a high-density picture from doubling the button; with no
    // picture the hint is 60 by 24.
    return m_normal.isNull() ? QSize(60, 24) : m_normal.deviceIndependentSize().toSize();
}

void TPictureButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TPictureButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TPictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap &pic = !isEnabled() ? m_disabled
                         : isDown()   ? m_pressed
                         : m_hovered  ? m_hover
                                      : m_normal;
    if (!pic.isNull()) {
        p.drawPixmap(rect(), pic);
    } else {
        // Without a skin the button still reads as a button.
        QColor face = isEnabled() ? QColor(0x2b, 0x8c, 0x8c) : QColor(0x7a, 0x9e, 0x9e);
        if (isDown())
            face = face.darker(120);
        else if (m_hovered && isEnabled())
            face = face.lighter(115);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(face.darker(140));
        p.setBrush(face);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
    if (!text().isEmpty()) {
        p.setPen(isEnabled() ? QColor(Qt::white) : QColor(0xd0, 0xdc, 0xdc));
        p.setFont(font());
        // Leading blanks in the captions are part of their look; keep them.
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, text());
    }
}
