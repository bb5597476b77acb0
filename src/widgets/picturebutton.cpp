#include "widgets/picturebutton.h"

#include "base/paths.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QtWidgets/QLabel>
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
    // Dark on the disabled look's light grey, as its icons are: readable, and plainly off.
    p.setPen(b.isEnabled() ? QColor(Qt::white) : QColor(0x26, 0x33, 0x32));
    p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, b.text());
}

// The focus ring: a dark line with a white one inside it, so it shows on the teal bar, on a
// light face and on a dark one alike.
void paintFocusRing(QPainter &p, const QRect &r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x02, 0x2b, 0x29), 1));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QPen(QColor(Qt::white), 1));
    p.drawRect(r.adjusted(1, 1, -2, -2));
    p.restore();
}

// The first caption label a tool button carries, if any.
QLabel *captionOf(const QWidget *button)
{
    return button->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
}

// How screen readers see a picture button: a push button named by its caption (the label
// inside it, or its own text), else by its hint; a decorative one is a separator.
class PictureButtonAccessible : public QAccessibleWidget
{
public:
    explicit PictureButtonAccessible(TPictureButton *b)
        : QAccessibleWidget(b, b->isDecorative() ? QAccessible::Separator : QAccessible::Button)
    {
        if (!b->isDecorative())
            addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    TPictureButton *button() const { return static_cast<TPictureButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || button()->isDecorative())
            return QAccessibleWidget::text(t);
        QString name = button()->accessibleName();
        if (name.isEmpty())
            if (const QLabel *caption = captionOf(button()))
                name = caption->text().simplified();
        if (name.isEmpty())
            name = button()->text().simplified();
        if (name.isEmpty())
            name = button()->plainHint().simplified();
        return name;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isDown())
            s.pressed = true;
        return s;
    }
    QStringList actionNames() const override
    {
        if (button()->isDecorative() || !button()->isEnabled())
            return {};
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction() && button()->isEnabled())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action == pressAction() && !button()->shortcut().isEmpty())
            return {button()->shortcut().toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

QAccessibleInterface *pictureButtonFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TPictureButton"))
        if (auto *b = qobject_cast<TPictureButton *>(object))
            return new PictureButtonAccessible(b);
    return nullptr;
}

} // namespace

TPictureButton::TPictureButton(QWidget *parent)
    : QAbstractButton(parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pictureButtonFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void TPictureButton::setSkin(const QString &name)
{
    const QString base = SkinDir() + QLatin1Char('/') + name;
    m_normal = SkinPicture(base + QStringLiteral("-normal.png"));
    auto look = [&](const char *suffix) {
        SkinPicture p(base + QLatin1String(suffix));
        return p.isNull() ? m_normal : p;
    };
    m_hover = look("-hover.png");
    m_pressed = look("-pressed.png");
    m_disabled = look("-disabled.png");
    update();
}

void TPictureButton::setDisabledPictureFile(const QString &path)
{
    const SkinPicture p(path);
    if (!p.isNull())
        m_disabled = p;
    update();
}

void TPictureButton::setDecorative(bool decorative)
{
    m_decorative = decorative;
    setFocusPolicy(decorative ? Qt::NoFocus : Qt::TabFocus);
    setCursor(decorative ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setAttribute(Qt::WA_TransparentForMouseEvents, decorative);
}

void TPictureButton::setKey(const QKeySequence &key)
{
    if (m_hint.isNull())
        m_hint = toolTip();
    setShortcut(key);
    showHint();
}

void TPictureButton::setHint(const QString &hint)
{
    m_hint = hint.isNull() ? QStringLiteral("") : hint;
    showHint();
}

void TPictureButton::showHint()
{
    const QKeySequence key = shortcut();
    QString hint = m_hint;
    if (!key.isEmpty()) {
        // A button without a hint of its own is named in it by its caption.
        QString base = hint;
        if (base.isEmpty())
            base = accessibleName();
        if (base.isEmpty())
            if (const QLabel *caption = captionOf(this))
                base = caption->text().simplified();
        if (base.isEmpty())
            base = text().simplified();
        const QString keyName = key.toString(QKeySequence::NativeText);
        hint = base.isEmpty() ? keyName : base + QStringLiteral("  (") + keyName + QLatin1Char(')');
    }
    setToolTip(hint);
    for (QLabel *caption : findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        caption->setToolTip(hint);
}

QSize TPictureButton::sizeHint() const
{
    return m_normal.isNull() ? QSize(60, 24) : m_normal.size();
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

void TPictureButton::keyPressEvent(QKeyEvent *event)
{
    // Space is the button's own key (pressed on the way down, clicked on the way up); Enter
    // clicks at once, as it does on the platform's push buttons.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && !event->isAutoRepeat()) {
        click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TPictureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const SkinPicture &pic = !isEnabled() ? m_disabled
                             : isDown()   ? m_pressed
                             : m_hovered  ? m_hover
                                          : m_normal;
    if (!pic.isNull()) {
        // The rendering made for the density painted at (the screen's, or a grab's).
        p.drawPixmap(rect(), pic.forRatio(p.device()->devicePixelRatio()));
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
    if (hasFocus())
        paintFocusRing(p, rect());
}
