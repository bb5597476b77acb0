/*
 * Builds the Volume dialog, a slider from 0 to 400 percent with fixed captions, and moves one
 * job's Volume between it and a TStartRecord. Moving the slider shows its number in a small label
 * that follows the thumb. An event filter hides that label when the slider loses focus, and
 * loadFrom hides it again for each job. Reset returns the slider to 100.
 */
#include "edits/effectdialog.h"

#include "jobs/startrecord.h"
#include "widgets/dialogparts.h"

#include <QEvent>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>

TEffectFrm::TEffectFrm(QWidget *parent)
    : TSkinDialog(QStringLiteral("Effect"), QSize(413, 176), parent)
{
    setObjectName(QStringLiteral("EffectFrm"));

    // The group starts at the dialog's left edge, so its x is the dialog's x.
    const QPoint corner(0, 26);
    GroupBox1 = new QGroupBox(QStringLiteral("Volume"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(QRect(corner, QSize(413, 102)));
    // Turns dialog coordinates into the group's; with the corner at (0, 26), the slider's (8, 62)
    // lands at (8, 36).
    auto inGroup = [&](int x, int y) { return QPoint(x, y) - corner; };

    auto label = [&](const char *name, const QString &text, int x, int y) {
        auto *l = new QLabel(text, GroupBox1);
        l->setObjectName(QLatin1String(name));
        l->move(inGroup(x, y));
        l->adjustSize();
        return l;
    };
    Label1 = label("Label1", QStringLiteral("0%"), 15, 49);
    Label2 = label("Label2", QStringLiteral("100%"), 103, 49);
    Label3 = label("Label3", QStringLiteral("200%"), 198, 49);
    Label4 = label("Label4", QStringLiteral("300%"), 292, 49);
    Label5 = label("Label5", QStringLiteral("400%"), 385, 49);
    // The last caption may not fit its place in a wide font: it ends at the group's edge.
    Label5->move(qMin(Label5->x(), GroupBox1->width() - 2 - Label5->width()), Label5->y());

    TrackBar1 = new QSlider(Qt::Horizontal, GroupBox1);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setGeometry(QRect(inGroup(8, 62), QSize(400, 20)));
    // One step per percent and ten per page; the value is the percentage itself and goes into
    // Volume unchanged.
    TrackBar1->setRange(0, 400);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(10);
    TrackBar1->setTickPosition(QSlider::NoTicks);
    // 100 is the value shown before any job is loaded, the same value Reset restores.
    TrackBar1->setValue(100);
    TrackBar1->setFocusPolicy(Qt::StrongFocus);
    TrackBar1->setAccessibleName(QStringLiteral("Volume in percent"));

    // Hidden until the slider moves; TrackBar1Change widens it past 25 pixels when the number
    // needs more room.
    vsize = new QLabel(GroupBox1);
    vsize->setObjectName(QStringLiteral("vsize"));
    vsize->setGeometry(QRect(inGroup(12, 84), QSize(25, 17)));
    vsize->hide();

    auto button = [&](const char *name, int x, int y, int w, int h, const QString &text) {
        auto *b = new TDialogButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, w, h);
        return b;
    };
    suiButton4 = button("suiButton4", 157, 94, 55, 27, QStringLiteral("Reset"));
    okBtn = button("okBtn", 225, 140, 62, 30, QStringLiteral("OK"));
    suiButton3 = button("suiButton3", 321, 140, 62, 30, QStringLiteral("Cancel"));
    setDefaultButton(okBtn);

    QWidget *order[] = {TrackBar1, suiButton4, okBtn, suiButton3};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(TrackBar1, &QSlider::valueChanged, this, &TEffectFrm::TrackBar1Change);
    // The filter sees the slider's loss of focus, which QSlider gives no signal for.
    TrackBar1->installEventFilter(this);
    connect(suiButton4, &QAbstractButton::clicked, this, &TEffectFrm::suiButton4Click);
    connect(okBtn, &QAbstractButton::clicked, this, &TEffectFrm::accept);
    connect(suiButton3, &QAbstractButton::clicked, this, &TEffectFrm::reject);
}

bool TEffectFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TrackBar1 && event->type() == QEvent::FocusOut)
        TrackBar1Exit();
    // Every event still goes on to the base filter, so nothing is swallowed here.
    return TSkinDialog::eventFilter(watched, event);
}

void TEffectFrm::loadFrom(const TStartRecord &job)
{
    // setValue emits valueChanged only when the value differs, so this call may show the number
    // label; the hide that follows undoes that.
    TrackBar1->setValue(job.Volume);
    TrackBar1->setFocus();
    vsize->hide(); // shown once the user moves the slider
}

void TEffectFrm::storeInto(TStartRecord &job) const
{
    job.Volume = TrackBar1->value();
}

void TEffectFrm::TrackBar1Change()
{
    const int p = TrackBar1->value();
    vsize->setText(QString::number(p));
    vsize->resize(qMax(25, vsize->sizeHint().width()), 17);
    // Near the thumb across the whole track; the group starts at the dialog's left edge.
    const int left = p <= 207 ? p + 12 : p <= 347 ? p - 5 : p - 11;
    // With p = 100 the label goes to x 112, with 300 to 295, with 400 to 389; the offset drops in
    // two steps as the thumb moves right.
    vsize->move(left, vsize->y());
    vsize->show();
    // Screen readers hear the value as a percentage, such as "250%".
    TrackBar1->setAccessibleDescription(QStringLiteral("%1%").arg(p));
}

void TEffectFrm::TrackBar1Exit()
{
    // Reached from the event filter when the slider loses focus.
    vsize->hide();
}

void TEffectFrm::suiButton4Click()
{
    // Setting 100 goes through valueChanged when the value differs, so the label then shows 100 at
    // x 112.
    TrackBar1->setValue(100);
}
