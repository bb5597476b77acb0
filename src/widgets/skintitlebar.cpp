/*
 * Draws a fixed-height title bar for a skinned window: a vertical two-colour gradient, an optional
 * 16-pixel icon, a bold white caption and a close button kept at the right edge. Pressing on the
 * bar hands the drag to the window system. Clicks on the close button are forwarded as
 * closeClicked for the owning window to handle.
 */
#include "widgets/skintitlebar.h"

#include "widgets/imagepanel.h"
#include "widgets/picturebutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <QtWidgets/QLabel>

TSkinTitleBar::TSkinTitleBar(const QString &caption, bool withIcon, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(Height);
    int left = 6;
    // With the icon, the caption starts at x=24. The icon covers x 4 to 20, which leaves a 4-pixel
    // gap. Without the icon, the caption sits 6 pixels in.
    if (withIcon) {
        auto *icon = new TImagePanel(this);
        icon->setPicture(SkinDir() + QStringLiteral("/icon-16.png"));
        icon->setGeometry(4, 3, 16, 16);
        // Clicks pass through the icon to the bar, so pressing on the icon still starts a window
        // move.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        left = 24;
    }
    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("titleCaption"));
    m_caption->move(left, 3);
    QFont f = m_caption->font();
    f.setBold(true);
    m_caption->setFont(f);
    m_caption->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // The label is sized after the bold font is set, so its width fits the bold text.
    m_caption->adjustSize();

    m_close = new TPictureButton(this);
    m_close->setObjectName(QStringLiteral("titleCloseBtn"));
    m_close->setSkin(QStringLiteral("close"));
    m_close->resize(20, 18);
    m_close->setAccessibleName(QStringLiteral("Close"));
    // Esc closes these windows; Tab walks only their contents, as with a frame's own close box.
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setToolTip(QStringLiteral("Close  (Esc)"));
    connect(m_close, &TPictureButton::clicked, this, &TSkinTitleBar::closeClicked);
}

void TSkinTitleBar::resizeEvent(QResizeEvent *)
{
    // Re-placed on every resize, 3 pixels from the right edge. For example, a 300-pixel-wide bar
    // puts the 20-wide button at x=277.
    m_close->move(width() - m_close->width() - 3, 2);
}

void TSkinTitleBar::mousePressEvent(QMouseEvent *event)
{
    // The move is left to the window system. If the top-level widget has no native window yet,
    // nothing moves, but the press is still accepted.
    if (QWindow *w = window()->windowHandle())
        w->startSystemMove();
    event->accept();
}

void TSkinTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x17, 0x86, 0x80));
    g.setColorAt(1, QColor(0x0b, 0x6b, 0x6b));
    p.fillRect(rect(), g);
}
