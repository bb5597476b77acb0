#include "ui/logwindow.h"

#include "widgets/skintitlebar.h"

#include "ui/logview.h"

#include <QScreen>
#include <QShortcut>
#include <QtWidgets/QApplication>

#include <algorithm>

TlogFrm::TlogFrm(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("logFrm"));
    setWindowTitle(QStringLiteral("LOG"));
    setWindowOpacity(235.0 / 255.0);
    setFixedSize(397, 366);
    move(700, 182);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    setPalette(pal);

    m_title = new TSkinTitleBar(QStringLiteral("LOG"), true, this);
    m_title->setGeometry(0, 0, width(), TSkinTitleBar::Height);
    connect(m_title, &TSkinTitleBar::closeClicked, this, &QWidget::hide);

    Memo1 = new TLogView(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("LOG"));
    Memo1->setGeometry(1, 23, 395, 341);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(QStringLiteral("You are welcome!\n"));

    // Esc closes the window, and the main window's key for it works here too.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_L)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, &TlogFrm::toggle);
}

void TlogFrm::hideEvent(QHideEvent *event)
{
    // The window the user came from gets the keyboard back.
    if (m_cameFrom && isActiveWindow())
        m_cameFrom->activateWindow();
    QWidget::hideEvent(event);
}

void TlogFrm::append(const QString &text, bool followEnd)
{
    if (text.isEmpty())
        return;
    QString t;
    t.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\n')) {
            if (!m_pendingCR)
                t += QLatin1Char('\n');
            m_pendingCR = false;
        } else if (c == QLatin1Char('\r')) {
            t += QLatin1Char('\n');
            m_pendingCR = true;
        } else {
            t += c;
            m_pendingCR = false;
        }
    }
    // Appending costs only the new text, however long the log already is.
    Memo1->appendText(t);
    if (followEnd) {
        // Down to the newest line, but not back to the left: the end of a long line (a command,
        // a path) stays readable while the encoder's progress comes in.
        Memo1->moveCaretToEnd();
        Memo1->ensureCaretLineVisible();
    }
}

QString TlogFrm::text() const
{
    return Memo1->toPlainText();
}

void TlogFrm::keepOnScreen()
{
    // Where it was (at first 700, 182) while it fits there; on a small or scaled screen (150 %
    // on 1280 x 1024 leaves 853 x 683) it moves only as far as it must to come inside, its title
    // strip and close button first.
    QScreen *on = QGuiApplication::screenAt(geometry().center());
    if (!on && m_cameFrom)
        on = m_cameFrom->screen();
    if (!on)
        on = screen();
    if (!on)
        return;
    const QRect area = on->availableGeometry();
    move(std::max(area.left(), std::min(x(), area.right() + 1 - width())),
         std::max(area.top(), std::min(y(), area.bottom() + 1 - height())));
}

void TlogFrm::toggle()
{
    if (isVisible()) {
        hide();
    } else {
        m_cameFrom = QApplication::activeWindow();
        keepOnScreen();
        show();
        raise();
        // Keyboard and screen-reader users land in the text they asked for.
        activateWindow();
    }
}
