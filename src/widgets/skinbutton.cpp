/*
 * Paints a push button from four skin pictures, or from a drawn gradient face where the chosen
 * look has no picture. paintEvent reduces the button's state to one look and uses it to pick both
 * the picture and the FaceLook, so the caption and focus ring take that look's ink even over a
 * picture.
 */
#include "widgets/skinbutton.h"

#include "widgets/picturebutton.h"

#include <QPainter>

TSkinButton::TSkinButton(const QString &skin, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setSkin(skin);
    setCursor(Qt::PointingHandCursor);
    // Unlike TPictureButton's Tab-only focus, a click focuses it too, so paintEvent's focus ring
    // shows either way.
    setFocusPolicy(Qt::StrongFocus);
    // Off, so taking the focus alone does not make it a dialog's default button.
    setAutoDefault(false);
}

void TSkinButton::setSkin(const QString &skin)
{
    if (skin.isEmpty()) {
        // Clearing all four sends every look to paintFace, and no picture from an earlier skin
        // lingers.
        m_normal = m_hover = m_pressed = m_disabled = QPixmap();
        update();
        return;
    }
    const QString base = SkinDir() + QLatin1Char('/') + skin;
    m_normal = QPixmap(base + QStringLiteral("-normal.png"));
    // A missing look takes m_normal, so the normal picture must be loaded first; without a normal
    // picture, such a look stays null and is painted as a face.
    auto look = [&](const char *suffix) {
        QPixmap p(base + QLatin1String(suffix));
        return p.isNull() ? m_normal : p;
    };
    m_hover = look("-hover.png");
    m_pressed = look("-pressed.png");
    m_disabled = look("-disabled.png");
    update();
}

namespace {

// The skin's button face in its four looks (the colours of the rendered button pictures), drawn
// at any size, so a text button stays sharp however large the screen's scale makes it.
struct FaceLook
{
    QColor top, bottom, border, edge, ink;
};
const FaceLook kNormal{QColor(0x37a9a4), QColor(0x0c716d), QColor(0x07504d), QColor(0xa8ebe6), QColor(0xffffff)};
const FaceLook kHover{QColor(0x5ac5c0), QColor(0x1a8d88), QColor(0x0b6864), QColor(0xd2f8f5), QColor(0xffffff)};
const FaceLook kPressed{QColor(0x1b7e7a), QColor(0x07514e), QColor(0x033a38), QColor(0x12625f), QColor(0xe3f2f1)};
const FaceLook kDisabled{QColor(0xb2c2c1), QColor(0x93a6a5), QColor(0x7d908f), QColor(0xdbe4e3), QColor(0xeef3f3)};

void paintFace(QPainter &p, const QRectF &frame, const FaceLook &look)
{
    // The face gradient runs from top to bottom. The inner rim fades from the edge colour at 0.9
    // alpha at the top to clear halfway down, so it lights only the upper half.
    QLinearGradient face(frame.topLeft(), frame.bottomLeft());
    face.setColorAt(0, look.top);
    face.setColorAt(1, look.bottom);
    p.setPen(look.border);
    p.setBrush(face);
    p.drawRoundedRect(frame, 4, 4);
    QColor clear = look.edge;
    clear.setAlphaF(0);
    QColor edge = look.edge;
    edge.setAlphaF(0.9);
    QLinearGradient rim(frame.topLeft(), frame.bottomLeft());
    rim.setColorAt(0, edge);
    rim.setColorAt(0.5, clear);
    p.setPen(QPen(QBrush(rim), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 3, 3);
}

} // namespace

void TSkinButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // A checked button counts as pressed, so a checkable one shows its state after release.
    const bool down = isDown() || isChecked();
    const bool hover = underMouse() && isEnabled();
    const FaceLook &look = !isEnabled() ? kDisabled : down ? kPressed : hover ? kHover : kNormal;
    const QPixmap &pic = !isEnabled() ? m_disabled : down ? m_pressed : hover ? m_hover : m_normal;
    // The half-pixel inset centres the 1-pixel outline on pixels: an 80×24 button gets a frame
    // from 0.5,0.5 to 79.5,23.5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!pic.isNull())
        p.drawPixmap(rect(), pic);
    else
        paintFace(p, frame, look);
    // The default button carries a darker rim; the focused one a dotted ring inside it.
    if (isDefault() && isEnabled()) {
        p.setPen(QPen(QColor(0x02, 0x2e, 0x2c), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame, 4, 4);
    }
    if (hasFocus()) {
        p.setPen(QPen(look.ink, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(frame.adjusted(2.5, 2.5, -2.5, -2.5), 2, 2);
    }
    if (!text().isEmpty()) {
        QFont f = font();
        f.setPixelSize(QFontInfo(f).pixelSize());
        const qreal room = width() - 6;
        // Shrinks a pixel at a time to fit the width less 6, stopping at 8 px; text still wider
        // after that overflows, since TextDontClip keeps it uncut.
        while (QFontMetricsF(f).horizontalAdvance(text()) > room && f.pixelSize() > 8)
            f.setPixelSize(f.pixelSize() - 1);
        p.setFont(f);
        p.setPen(look.ink);
        p.drawText(down ? rect().translated(1, 1) : rect(), Qt::AlignCenter | Qt::TextDontClip, text());
    }
}
