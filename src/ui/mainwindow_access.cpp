// TForm1 for keyboard and screen-reader users: the order Tab walks, the keys, the names and
// labels screen readers announce, the row menu of the file list, where the window opens, and
// the looks that help: the list lit under a drag, the profile names shown whole.
#include "ui/mainwindow.h"

#include "jobs/joblist.h"
#include "widgets/drophighlight.h"
#include "widgets/eventhook.h"
#include "widgets/imagepanel.h"
#include "widgets/picturebutton.h"

#include <QContextMenuEvent>
#include <QShortcut>
#include <cmath>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

QPoint TForm1::FirstPlacement(const QRect &available, const QSize &size, const QPoint &wanted)
{
    if (available.contains(QRect(wanted, size)))
        return wanted;
    QPoint at = available.topLeft() + QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2);
    // A window larger than the area keeps its title strip (move, minimise, close) on it.
    return QPoint(std::max(at.x(), available.left()), std::max(at.y(), available.top()));
}

qreal TForm1::FittingRatio(const QSize &available, qreal ratio)
{
    const QSize window(795, 562);
    auto fits = [&](qreal r) { return window.width() * r <= available.width() + 0.01 && window.height() * r <= available.height() + 0.01; };
    if (ratio <= 1.0 || fits(ratio))
        return ratio;
    qreal r = std::floor(ratio * 4) / 4;
    while (r > 1.0 && !fits(r))
        r -= 0.25;
    return std::max(r, 1.0);
}

void TForm1::setupKeyboard()
{
    // Reading order: the tool bar, the list and its buttons, the preview, the settings rows,
    // Start, the log button; the window's own minimise and close come last.
    const QList<QWidget *> order{addButton,   trimBtn,       CropBtn,      effectBtn,   aboutBtn,   helpBtn,
                                 listview,    mUpBtn,        mDownBtn,     delBtn,      clearBtn,   TrackBar1,
                                 previewBtn,  pauseBtn,      stopBtn,      snapshotBtn, shotDirButton,
                                 profileBox,  VQualityBtn,   AQualityBtn,  settingBtn,  pathdir,    browseBtn,
                                 OpenBtn,     afterDoneBox,  startButton,  logBtn,      minBtn,     closeBtn};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The keys users of desktop converters reach for; each shows in its button's hint.
    addButton->setKey(QKeySequence(Qt::CTRL | Qt::Key_O));
    delBtn->setKey(QKeySequence(Qt::Key_Delete));
    mUpBtn->setKey(QKeySequence(Qt::CTRL | Qt::Key_Up));
    mDownBtn->setKey(QKeySequence(Qt::CTRL | Qt::Key_Down));
    startButton->setKey(QKeySequence(Qt::CTRL | Qt::Key_Return));
    helpBtn->setKey(QKeySequence(Qt::Key_F1));
    logBtn->setKey(QKeySequence(Qt::CTRL | Qt::Key_L));
    // The keypad's Enter starts too.
    connect(new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Enter)), this), &QShortcut::activated,
            startButton, &QAbstractButton::animateClick);

    // The row menu offers what the buttons offer, for the row under the pointer.
    listMenu = new QMenu(this);
    listMenu->setObjectName(QStringLiteral("listMenu"));
    const std::pair<const char *, TPictureButton *> entries[] = {
        {"Trim", trimBtn},       {"Crop", CropBtn},   {"Effect", effectBtn},
        {"Play", previewBtn},    {"Remove", delBtn},  {"Open output folder", OpenBtn},
    };
    for (const auto &[text, button] : entries) {
        QAction *action = listMenu->addAction(QString::fromLatin1(text));
        action->setData(QVariant::fromValue(static_cast<QObject *>(button)));
        if (!button->shortcut().isEmpty())
            action->setShortcut(button->shortcut());
        // The shortcut belongs to the button; the menu only shows it.
        action->setShortcutContext(Qt::WidgetShortcut);
        TPictureButton *target = button;
        connect(action, &QAction::triggered, target, [target] { target->click(); });
    }
    // A press of the right button asks on the rows (viewport); the menu key on the list itself.
    EventHook::install(listview->viewport(), &m_hookLifetime, [this](QEvent *event) {
        if (event->type() != QEvent::ContextMenu)
            return false;
        listviewContextMenu(static_cast<QContextMenuEvent *>(event)->pos());
        return true;
    });
    EventHook::install(listview, &m_hookLifetime, [this](QEvent *event) {
        if (event->type() != QEvent::ContextMenu
            || static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            return false;
        const QModelIndex current = listview->currentIndex();
        if (current.isValid())
            listviewContextMenu(listview->visualRect(current).center());
        return true;
    });
}

void TForm1::listviewContextMenu(const QPoint &pos)
{
    const QModelIndex at = listview->indexAt(pos);
    if (!at.isValid())
        return;
    // Each entry is live exactly when its button is, now.
    for (QAction *action : listMenu->actions())
        if (auto *button = qobject_cast<TPictureButton *>(action->data().value<QObject *>()))
            action->setEnabled(button->isEnabled());
    listMenu->popup(listview->viewport()->mapToGlobal(pos));
}

void TForm1::setupAccessibility()
{
    // Labels announce the field they stand before.
    const std::pair<QLabel *, QWidget *> labelled[] = {
        {Label10, profileBox}, {Label1, VQualityBtn}, {Label2, AQualityBtn}, {Label13, pathdir}, {Label14, afterDoneBox},
    };
    for (const auto &[label, field] : labelled) {
        label->setBuddy(field);
        QString name = label->text().simplified();
        if (name.endsWith(QLatin1Char(':')))
            name.chop(1);
        field->setAccessibleName(name.trimmed());
    }

    // Buttons without a caption or hint, and captions that read badly aloud.
    minBtn->setAccessibleName(QStringLiteral("Minimize"));
    closeBtn->setAccessibleName(QStringLiteral("Close"));
    startButton->setAccessibleName(QStringLiteral("Start"));
    mDownBtn->setAccessibleName(QStringLiteral("Move Down"));

    listview->setAccessibleName(QStringLiteral("Files to convert"));
    listEdit->setAccessibleName(QStringLiteral("Output name"));
    listPanel->setAccessibleName(QStringLiteral("Drop video files here, or click Add to choose them"));
    playpanel->setAccessibleName(QStringLiteral("Preview"));
    TrackBar1->setAccessibleName(QStringLiteral("Preview position"));
    ProgressBar1->setAccessibleName(QStringLiteral("Conversion progress"));
}

void TForm1::setupLooks()
{
    DropHighlight::install({listview, listview->viewport(), listPanel}, [this](bool on) {
        listPanel->setHighlighted(on);
        listview->setProperty("dropTarget", on);
        // The style sheet draws the lit frame from the property.
        listview->style()->unpolish(listview);
        listview->style()->polish(listview);
        listview->update();
    });

    // The popup is as wide as the longest profile name, user profiles included as they come.
    auto fitPopup = [this] {
        const QFontMetrics metrics(profileBox->view()->font());
        int widest = 0;
        for (int i = 0; i < profileBox->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(profileBox->itemText(i)));
        const int scrollBar = profileBox->count() > profileBox->maxVisibleItems()
                                  ? profileBox->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                                  : 0;
        profileBox->view()->setMinimumWidth(std::max(profileBox->width(), widest + scrollBar + 24));
    };
    QAbstractItemModel *profiles = profileBox->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(profiles, signal, this, fitPopup);
    connect(profiles, &QAbstractItemModel::modelReset, this, fitPopup);
    connect(profiles, &QAbstractItemModel::dataChanged, this, fitPopup);
    fitPopup();
    // The box is narrower than some names: its hint shows the whole one.
    connect(profileBox, &QComboBox::currentTextChanged, profileBox, &QWidget::setToolTip);
    profileBox->setToolTip(profileBox->currentText());
}
