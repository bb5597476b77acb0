/*
 * Builds the Crop dialog at fixed pixel positions and moves one job's zoom choice and four edge
 * crops between the widgets and a TStartRecord. loadFrom fills the widgets and remembers the
 * source size, storeInto writes the widgets back, and accept checks the crops against the
 * remembered size before closing. A size of 0 skips that check, so the check only applies after
 * loadFrom has seen a known size. Reset clears every edge and selects the second zoom entry.
 */
#include "edits/cropdialog.h"

#include "base/clocktext.h"
#include "jobs/picturebound.h"
#include "jobs/startrecord.h"
#include "widgets/messages.h"
#include "widgets/dialogparts.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

namespace {

// A crop amount: 0 to 100 in steps of 2, changed by its arrows or the arrow keys only.
class CropSpin : public QSpinBox
{
public:
    // A read-only text, no context menu and no drops leave the arrows and arrow keys as the only
    // way to change the value, so it stays on the even steps from 0 to 100.
    explicit CropSpin(QWidget *parent) : QSpinBox(parent)
    {
        setRange(0, 100);
        setSingleStep(2);
        lineEdit()->setReadOnly(true);
        lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
        lineEdit()->setAcceptDrops(false);
        setContextMenuPolicy(Qt::NoContextMenu);
    }
};

// The decimal text of a crop amount (the record keeps at most 5 characters of it).
QString cropText(const QSpinBox *spin)
{
    // An amount of 0 becomes an empty text, which stands for no crop; 14 becomes "14", and the
    // largest value, 100, takes three characters.
    return spin->value() > 0 ? QString::number(spin->value()) : QString();
}

} // namespace

TCropFrm::TCropFrm(QWidget *parent)
    : TSkinDialog(QStringLiteral("Crop"), QSize(351, 274), parent)
{
    setObjectName(QStringLiteral("CropFrm"));

    // Places a label by its top-left corner and sizes it to its text, so no width is fixed for any
    // caption.
    auto label = [](const char *name, const QString &text, QWidget *parent, int x, int y) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    auto button = [&](const char *name, int x, int y, int w, int h, const QString &text) {
        auto *b = new TDialogButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, w, h);
        return b;
    };

    Label1 = label("Label1", QStringLiteral("Zoom:"), this, 38, 38);
    zoomCombox = new QComboBox(this);
    zoomCombox->setObjectName(QStringLiteral("zoomCombox"));
    zoomCombox->setGeometry(83, 35, 210, 21);
    // The item order is the ZoomMode index kept in the record: 0 Full Screen, 1 Keep Original, 2
    // 16:9, 3 4:3.
    zoomCombox->addItems({QStringLiteral("Full Screen"), QStringLiteral("Keep Original"), QStringLiteral("16:9"),
                          QStringLiteral("4:3")});
    zoomCombox->setEditable(false);
    Label1->setBuddy(zoomCombox);
    zoomCombox->setAccessibleName(QStringLiteral("Zoom"));
    suiButton1 = button("suiButton1", 298, 30, 44, 28, QStringLiteral("Reset"));
    suiButton1->setAccessibleName(QStringLiteral("Reset"));

    // The group's children are placed in the dialog's coordinates less the group's corner.
    GroupBox1 = new QGroupBox(QStringLiteral("Crop"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    const QPoint corner(9, 68);
    GroupBox1->setGeometry(QRect(corner, QSize(333, 156)));
    auto spin = [&](const char *name, int x, int y, QLabel *caption) {
        auto *s = new CropSpin(GroupBox1);
        s->setObjectName(QLatin1String(name));
        // For example, the Top spin given (158, 91) in dialog terms sits at (149, 23) inside the
        // group.
        s->setGeometry(QRect(QPoint(x, y) - corner, QSize(49, 22)));
        caption->setBuddy(s);
        // The spin is named for screen readers after its caption, such as "Top".
        s->setAccessibleName(caption->text());
        s->setSuffix(QString());
        return s;
    };
    auto edgeLabel = [&](const char *name, const QString &text, int x, int y) {
        return label(name, text, GroupBox1, x - corner.x(), y - corner.y());
    };
    Label2 = edgeLabel("Label2", QStringLiteral("Top"), 128, 94);
    Label3 = edgeLabel("Label3", QStringLiteral("Left"), 50, 142);
    Label4 = edgeLabel("Label4", QStringLiteral("Right"), 222, 142);
    Label5 = edgeLabel("Label5", QStringLiteral("Bottom"), 115, 192);
    Upedit = spin("Upedit", 158, 91, Label2);
    leftedit = spin("leftedit", 79, 139, Label3);
    rightedit = spin("rightedit", 259, 139, Label4);
    downedit = spin("downedit", 162, 189, Label5);

    suiButton2 = button("suiButton2", 172, 236, 55, 28, QStringLiteral("OK"));
    suiButton3 = button("suiButton3", 260, 236, 55, 28, QStringLiteral("Cancel"));
    setDefaultButton(suiButton2);

    // Tab goes zoom, Reset, the four edges from top to bottom, then OK and Cancel, each widget
    // linked to the one before it.
    QWidget *order[] = {zoomCombox, suiButton1, Upedit, leftedit, rightedit, downedit, suiButton2, suiButton3};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(suiButton1, &QAbstractButton::clicked, this, &TCropFrm::suiButton1Click);
    connect(suiButton2, &QAbstractButton::clicked, this, &TCropFrm::accept);
    connect(suiButton3, &QAbstractButton::clicked, this, &TCropFrm::reject);
}

void TCropFrm::loadFrom(const TStartRecord &job)
{
    zoomCombox->setCurrentIndex(job.ZoomMode);
    // Each spin is paired with the record field it shows, so the four edges load in one loop.
    const std::pair<QSpinBox *, const BoundedText<5> *> edges[] = {
        {Upedit, &job.CropTop}, {leftedit, &job.CropLeft}, {rightedit, &job.CropRight}, {downedit, &job.CropBottom}};
    for (const auto &[spin, text] : edges) {
        // A stored text is shown as it reads; one that is no number shows as no crop.
        int value = 0;
        if (!text->isEmpty())
            TryStrToInt(text->text(), value);
        spin->setValue(value);
    }
    // Kept for accept(); a size of 0 means the size is unknown and turns off that edge's check.
    m_sourceWidth = job.SourceWidth;
    m_sourceHeight = job.SourceHeight;
    // A profile whose size is a bound adds no bars: the choice gives the picture its shape.
    const QString meaning = ParseBound(job.VideoSize)
        ? QStringLiteral("The picture fits within the profile's size with no bars: Keep Original keeps the "
                         "source's shape, 16:9 and 4:3 give it that shape, Full Screen the shape of the "
                         "profile's size")
        : QString();
    // An empty text clears the tooltip and description that an earlier job may have set when the
    // same dialog object is loaded again.
    zoomCombox->setToolTip(meaning);
    zoomCombox->setAccessibleDescription(meaning);
    zoomCombox->setFocus();
}

void TCropFrm::storeInto(TStartRecord &job) const
{
    // The selected index goes straight into ZoomMode, the same index loadFrom selects.
    job.ZoomMode = zoomCombox->currentIndex();
    job.CropTop = cropText(Upedit);
    job.CropLeft = cropText(leftedit);
    job.CropRight = cropText(rightedit);
    job.CropBottom = cropText(downedit);
}

void TCropFrm::suiButton1Click()
{
    for (QSpinBox *s : {Upedit, downedit, leftedit, rightedit})
        s->setValue(0);
    // Index 1 is Keep Original.
    zoomCombox->setCurrentIndex(1);
}

void TCropFrm::accept()
{
    // The encoder refuses a crop that leaves no picture; say so here, where it can be mended.
    const bool tooWide = m_sourceWidth > 0 && m_sourceWidth - leftedit->value() - rightedit->value() < 2;
    // Example: a 150-pixel-wide source with 80 cut from the left and 70 from the right leaves 0
    // pixels, under 2, so it is refused; 40 and 40 leave 70 and pass.
    const bool tooHigh = m_sourceHeight > 0 && m_sourceHeight - Upedit->value() - downedit->value() < 2;
    // Returning without accepting keeps the dialog open with the values unchanged and the focus on
    // the left edge for width or the top edge for height.
    if (tooWide || tooHigh) {
        Messages::ShowMessage(this, QStringLiteral("The crop is larger than the picture (%1 x %2 pixels). "
                                                   "Make the crop smaller.")
                                        .arg(m_sourceWidth)
                                        .arg(m_sourceHeight));
        (tooWide ? leftedit : Upedit)->setFocus();
        return;
    }
    TSkinDialog::accept();
}
