#include "ui/logwindow.h"

#include "widgets/skintitlebar.h"

#include "ui/logview.h"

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
        Memo1->moveCaretToEnd();
        Memo1->ensureCaretVisible();
    }
}

QString TlogFrm::text() const
{
    return Memo1->toPlainText();
}

void TlogFrm::toggle()
{
    if (isVisible()) {
        hide();
    } else {
        show();
        raise();
    }
}
