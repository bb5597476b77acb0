#include "widgets/picturebutton.h"

#include "base/paths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QtWidgets/QStyleOption>

QString SkinDir()
{
    // Windows built before start-up has set the paths (the log window) read the skin from
    // the program's own folder, which is what InstallDir becomes.
    const QString installDir = Paths().InstallDir;
    return (installDir.isEmpty() ? QCoreApplication::applicationDirPath() : installDir) + QStringLiteral("/skin");
}

namespace {

// Leading blanks in the captions are part of their look; keep them. The text is centred as
// it stands and shrinks until it fits, so a narrow button never cuts its word off.
void paintCaption(QPainter &p, const TPictureButton &b)
{
    QFont f = b.font();
    f.setPixelSize(QFontInfo(f).pixelSize());
    const qreal room = b.width() - 4;
    while (QFontMetricsF(f).horizontalAdvance(b.text()) > room && f.pixelSize() > 8)
        f.setPixelSize(f.pixelSize() - 1);
    p.setFont(f);
    // The pressed picture moves its content one pixel down and right; the text goes along.
    const QRect box = b.isDown() ? b.rect().translated(1, 1) : b.rect();
    p.setPen(b.isEnabled() ? QColor(Qt::white) : QColor(0xee, 0xf3, 0xf3));
    p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, b.text());
}

} // namespace

TPictureButton::TPictureButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TPictureButton::setSkin(const QString &name)
{
    const QString base = SkinDir() + QLatin1Char('/') + name;
    m_normal = QPixmap(base + QStringLiteral("-normal.png"));
    auto look = [&](const char *suffix) {
        QPixmap p(base + QLatin1String(suffix));
        return p.isNull() ? m_normal : p;
    };
    m_hover = look("-hover.png");
    m_pressed = look("-pressed.png");
    m_disabled = look("-disabled.png");
    update();
}

void TPictureButton::setDisabledPictureFile(const QString &path)
{
    const QPixmap p(path);
    if (!p.isNull())
        m_disabled = p;
    update();
}

QSize TPictureButton::sizeHint() const
{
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
    if (!text().isEmpty())
        paintCaption(p, *this);
}

