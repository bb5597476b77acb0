// SPDX-License-Identifier: GPL-3.0-or-later
// The about box, and the help file the Help button opens.
#include "ui/aboutwindow.h"

#include "base/paths.h"
#include "base/settingsfile.h"
#include "base/version.h"
#include "widgets/imagepanel.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"
#include "widgets/skintitlebar.h"

#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtWidgets/QLabel>

namespace {

// Links are blue at rest and red while the pointer is over them; the version line also takes the
// link blue.
const QColor kLinkColour(0x00, 0x00, 0xff);
const QColor kHoverColour(0xff, 0x00, 0x00);

// Changes only the WindowText role in a copy of the label's palette, so the label keeps its other
// colours.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

AboutLinks ReadAboutLinks()
{
    // All three come from the About section. SupportUrl and HomepageUrl are the texts the links
    // show, and ProductUrl is what the homepage link opens.
    const QString about = QStringLiteral("About");
    return {ReadSetting(about, QStringLiteral("SupportUrl")), ReadSetting(about, QStringLiteral("HomepageUrl")),
            ReadSetting(about, QStringLiteral("ProductUrl"))};
}

TaboutFrm::TaboutFrm(UrlOpener openUrl, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_openUrl(std::move(openUrl)), m_links(ReadAboutLinks())
{
    setObjectName(QStringLiteral("aboutFrm"));
    setWindowTitle(QStringLiteral("About - Clipwright"));
    setModal(true);
    // Every child gets absolute pixel geometry with no layout, so the fixed size keeps them where
    // they are placed.
    setFixedSize(444, 345);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("aboutPanel"));
    // The white panel starts 18 pixels down, below the title bar that sits at the top of the
    // frameless window.
    panel->setGeometry(0, 18, 445, 326);
    panel->setAutoFillBackground(true);
    QPalette white = panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    panel->setPalette(white);

    m_title = new TSkinTitleBar(QStringLiteral("About - Clipwright"), false, this);
    m_title->setGeometry(0, 0, width(), TSkinTitleBar::Height);
    // A frameless window has no system close button, so the title bar's close button rejects the
    // dialog.
    connect(m_title, &TSkinTitleBar::closeClicked, this, &QDialog::reject);

    Image1 = new TImagePanel(panel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(15, 11, 411, 91);
    Image1->setPicture(SkinDir() + QStringLiteral("/banner.png"));

    QFont text(QStringLiteral("DejaVu Sans"));
    text.setPointSizeF(10);
    // Puts each label on the panel at x, y with the 10-point font and sizes it to its caption.
    auto label = [&](const char *name, const QString &caption, int x, int y) {
        auto *l = new QLabel(caption, panel);
        l->setObjectName(QLatin1String(name));
        l->setFont(text);
        l->move(x, y);
        l->adjustSize();
        return l;
    };

    Label1 = label("Label1", QStringLiteral("Clipwright  Version ") + ProgramVersion() + QLatin1Char(' '), 36, 109);
    QFont version(QStringLiteral("DejaVu Sans"));
    version.setPointSizeF(12);
    // The version line replaces the helper's font with a 12-point one. The fixed 335 by 18 size
    // with word wrap then overrides the size adjustSize chose.
    Label1->setFont(version);
    Label1->setWordWrap(true);
    Label1->resize(335, 18);
    setTextColour(Label1, kLinkColour);

    Label2 = label("Label2", QStringLiteral("Support:"), 16, 142);
    Label3 = label("Label3", QStringLiteral("Homepage:"), 16, 174);
    supportLabel = label("supportLabel", m_links.SupportUrl, 87, 142);
    HomepageLabel = label("HomepageLabel", m_links.HomepageUrl, 93, 174);
    // Both links send their events through eventFilter, which drives the hover colours and opens
    // the links. adjustSize runs again after the underline and after the style sheet, because both
    // change the space the text needs.
    for (QLabel *link : {supportLabel, HomepageLabel}) {
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        link->adjustSize();
        link->setCursor(Qt::PointingHandCursor);
        setTextColour(link, kLinkColour);
        link->installEventFilter(this);
        // Reached with Tab and followed with Enter or Space; a dotted frame marks the focus.
        link->setFocusPolicy(Qt::TabFocus);
        link->setStyleSheet(QStringLiteral("QLabel { border: 1px solid transparent; } QLabel:focus { border: 1px dotted #0000ff; }"));
        link->adjustSize();
    }
    // Below the links, where the panel has room for one more line.
    licenseLabel = label("licenseLabel", QStringLiteral("Free software under the GNU GPL, version 3 or later."), 16, 214);
    Label2->setBuddy(supportLabel);
    Label3->setBuddy(HomepageLabel);
    supportLabel->setAccessibleName(QStringLiteral("Support: ") + m_links.SupportUrl);
    HomepageLabel->setAccessibleName(QStringLiteral("Homepage: ") + m_links.HomepageUrl);
    // The banner is named after the version line, with its runs of whitespace collapsed.
    Image1->setAccessibleName(Label1->text().simplified());
    setTabOrder(supportLabel, HomepageLabel);
    // The keyboard starts on the first link.
    supportLabel->setFocus();
}

bool TaboutFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Only the two link labels are handled here; every other watched object goes straight to the
    // base filter.
    const bool support = watched == supportLabel;
    if (!support && watched != HomepageLabel)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        support ? supportLabelMouseEnter() : HomepageLabelMouseEnter();
        break;
    case QEvent::Leave:
        support ? supportLabelMouseLeave() : HomepageLabelMouseLeave();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            support ? supportLabelClick() : HomepageLabelClick();
            // Consuming the key keeps Enter or Space from reaching the dialog once the link has
            // been opened.
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *e = static_cast<QMouseEvent *>(event);
        // A click counts only when the left button is released inside the label, so pressing on a
        // link and dragging off it opens nothing.
        if (e->button() == Qt::LeftButton && static_cast<QWidget *>(watched)->rect().contains(e->position().toPoint()))
            support ? supportLabelClick() : HomepageLabelClick();
        break;
    }
    default:
        break;
    }
    // Hover events and clicks still go on to the base filter, so the label's normal handling
    // continues.
    return QDialog::eventFilter(watched, event);
}

void TaboutFrm::supportLabelMouseEnter()
{
    setTextColour(supportLabel, kHoverColour);
}

void TaboutFrm::supportLabelMouseLeave()
{
    setTextColour(supportLabel, kLinkColour);
}

void TaboutFrm::HomepageLabelMouseEnter()
{
    setTextColour(HomepageLabel, kHoverColour);
}

void TaboutFrm::HomepageLabelMouseLeave()
{
    setTextColour(HomepageLabel, kLinkColour);
}

void TaboutFrm::supportLabelClick()
{
    // An empty SupportUrl setting makes the click do nothing.
    if (!m_links.SupportUrl.isEmpty())
        m_openUrl(QUrl(m_links.SupportUrl));
}

void TaboutFrm::HomepageLabelClick()
{
    // Opens ProductUrl; when that setting is empty, the click does nothing.
    if (!m_links.ProductUrl.isEmpty())
        m_openUrl(QUrl(m_links.ProductUrl));
}

bool TaboutFrm::OpenHelp(QWidget *owner, const UrlOpener &openUrl)
{
    const QDir dir(Paths().InstallDir);
    // Any .html file directly in InstallDir qualifies. The listing is unsorted, so when there are
    // several, the one opened depends on directory order, not on its name.
    const QStringList found =
        dir.entryList({QStringLiteral("*.html")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    if (found.isEmpty()) {
        // With no help file present, only a notice is shown and the result is false.
        Messages::Show(Messages::Kind::Untitled, owner, QStringLiteral(" Help file is constructing !"));
        return false;
    }
    // When the opener reports failure, a message naming the file found is shown instead.
    if (openUrl(QUrl::fromLocalFile(dir.filePath(found.first()))))
        return true;
    Messages::ShowMessage(owner, found.first());
    return false;
}
