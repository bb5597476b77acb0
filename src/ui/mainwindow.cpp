#include "ui/mainwindow.h"

#include "base/paths.h"
#include "base/toolsettings.h"
#include "jobs/addqueue.h"
#include "jobs/joblist.h"
#include "jobs/runcontroller.h"
#include "platform/conversionguard.h"
#include "platform/toolprocess.h"
#include "profiles/profilestore.h"
#include "widgets/eventhook.h"
#include "widgets/imagepanel.h"
#include "ui/destinationfield.h"
#include "ui/nameeditor.h"
#include "ui/logwindow.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTreeView>

TForm1::TForm1(TlogFrm *log, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window), m_log(log)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Clipwright"));
    setFixedSize(795, 562);
    move(FirstPlacement(screen()->availableGeometry(), size(), QPoint(249, 113)));
    buildControls();
    setupDestination();
    setupJobList();
    setupNameEditor();
    setupRun();
    setupAdding();
    FormCreate();
    wireSignals();
    UpdateControlStates();
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::buildControls()
{
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPointSizeF(8);
    setFont(base);

    suiImagePanel1 = new TImagePanel(this);
    suiImagePanel1->setObjectName(QStringLiteral("suiImagePanel1"));
    suiImagePanel1->setGeometry(0, 0, 795, 562);
    suiImagePanel1->setPicture(SkinDir() + QStringLiteral("/background.png"));
    QWidget *bg = suiImagePanel1;

    auto label = [&](const char *name, const QString &text, int x, int y, bool bold = false) {
        auto *l = new QLabel(text, bg);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        l->adjustSize();
        return l;
    };
    auto button = [&](const char *name, const char *skin, int x, int y, int w, int h,
                      const QString &text = QString(), const QString &hint = QString()) {
        auto *b = new TPictureButton(bg);
        b->setObjectName(QLatin1String(name));
        b->setSkin(QLatin1String(skin));
        b->setGeometry(x, y, w, h);
        b->setText(text);
        if (!hint.isEmpty())
            b->setHint(hint);
        return b;
    };
    auto combo = [&](const char *name, int x, int y, int w, int h, const QStringList &items) {
        auto *c = new QComboBox(bg);
        c->setObjectName(QLatin1String(name));
        c->setGeometry(x, y, w, h);
        c->addItems(items);
        return c;
    };

    appLabel = label("appLabel", QStringLiteral("Clipwright"), 12, 10, true);
    minBtn = button("minBtn", "min", 735, 6, 28, 20);
    closeBtn = button("closeBtn", "close", 764, 7, 20, 18);

    addButton = button("addButton", "tool-add", 20, 31, 63, 61, {}, QStringLiteral("add  movies"));
    trimBtn = button("trimBtn", "tool-trim", 93, 31, 63, 61, {},
                     QStringLiteral("select  start time  and end  time"));
    CropBtn = button("CropBtn", "tool-crop", 155, 31, 63, 61, {}, QStringLiteral("set  the region"));
    effectBtn = button("effectBtn", "tool-effect", 211, 31, 63, 61);
    aboutBtn = button("aboutBtn", "tool-about", 340, 31, 63, 61);
    helpBtn = button("helpBtn", "tool-help", 401, 31, 60, 61, {}, QStringLiteral("what can I help you?"));
    suiImageButton3 = button("suiImageButton3", "separator", 86, 34, 7, 58);
    suiImageButton2 = button("suiImageButton2", "separator", 279, 33, 3, 61);
    suiImageButton4 = button("suiImageButton4", "separator", 458, 32, 8, 61);
    for (TPictureButton *s : {suiImageButton3, suiImageButton2, suiImageButton4})
        s->setDecorative(true);

    // Each tool button's caption sits inside it, at the foot of its picture, carrying its hint.
    auto caption = [&](const char *name, const QString &text, TPictureButton *owner) {
        auto *l = new QLabel(text, owner);
        l->setObjectName(QLatin1String(name));
        l->move(20, 42);
        l->setToolTip(owner->toolTip());
        l->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        l->adjustSize();
        l->raise();
        return l;
    };
    addLabel = caption("addLabel", QStringLiteral("Add"), addButton);
    trimLabel = caption("trimLabel", QStringLiteral("Trim"), trimBtn);
    cropLabel = caption("cropLabel", QStringLiteral("Crop"), CropBtn);
    effectLabel = caption("effectLabel", QStringLiteral("Effect"), effectBtn);
    aboutLabel = caption("aboutLabel", QStringLiteral("About"), aboutBtn);
    helpLabel = caption("helpLabel", QStringLiteral("Help"), helpBtn);

    listPanel = new TImagePanel(bg);
    listPanel->setObjectName(QStringLiteral("listPanel"));
    listPanel->setGeometry(15, 99, 481, 338);
    listPanel->setPicture(SkinDir() + QStringLiteral("/listpanel.png"));
    listPanel->setFallbackColor(QColor(0xe8, 0xf4, 0xf4));
    listPanel->setAcceptDrops(true);

    listview = new QTreeView(bg);
    listview->setObjectName(QStringLiteral("listview"));
    listview->setGeometry(14, 97, 481, 318);
    listview->setRootIsDecorated(false);
    listview->setItemsExpandable(false);
    listview->setUniformRowHeights(true);
    listview->setSelectionBehavior(QAbstractItemView::SelectRows);
    listview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listview->setAcceptDrops(true);
    listview->setStyleSheet(QStringLiteral(
        "QTreeView { gridline-color: #b8d4d4; }"
        "QTreeView::item { border-right: 1px solid #cfe3e3; border-bottom: 1px solid #cfe3e3; }"
        "QTreeView::item:selected:!active { background: #2f7a7a; color: white; }"));
    listview->hide();

    listEdit = new QLineEdit(listview->viewport());
    listEdit->setObjectName(QStringLiteral("listEdit"));
    listEdit->hide();

    mUpBtn = button("mUpBtn", "textbutton", 88, 415, 76, 21, QStringLiteral("  Move Up"));
    mDownBtn = button("mDownBtn", "textbutton", 176, 415, 76, 21, QStringLiteral("    MoveDown"));
    delBtn = button("delBtn", "textbutton", 264, 415, 76, 21, QStringLiteral("     Remove"));
    clearBtn = button("clearBtn", "textbutton", 353, 415, 76, 21, QStringLiteral("Clear"));

    videoNamelabel = label("videoNamelabel", QStringLiteral("Preview the source file"), 525, 106, true);
    playpanel = new TImagePanel(bg);
    playpanel->setObjectName(QStringLiteral("playpanel"));
    playpanel->setGeometry(516, 125, 263, 196);
    playpanel->setPicture(SkinDir() + QStringLiteral("/playpanel.png"));
    playpanel->setFallbackColor(QColor(0x10, 0x20, 0x20));
    pretimeLabel = label("pretimeLabel", QStringLiteral("00:00:00 / 00:00:00"), 600, 336);
    moveEdit = label("moveEdit", QStringLiteral("00:00:00"), 684, 348);
    moveEdit->hide();
    TrackBar1 = new QSlider(Qt::Horizontal, bg);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setGeometry(536, 360, 233, 20);
    TrackBar1->setRange(0, 100);
    previewBtn = button("previewBtn", "play", 559, 383, 29, 28, {}, QStringLiteral("Play"));
    pauseBtn = button("pauseBtn", "pause", 559, 383, 29, 28, {}, QStringLiteral("Pause"));
    pauseBtn->hide();
    stopBtn = button("stopBtn", "stop", 599, 383, 29, 28, {}, QStringLiteral("Stop"));
    snapshotBtn = button("snapshotBtn", "snapshot", 676, 383, 29, 28, {}, QStringLiteral("Snapshot"));
    shotDirButton = button("shotDirButton", "folder", 717, 383, 29, 28, {},
                           QStringLiteral(" Open Snapshot Folder"));

    const QStringList levels{QStringLiteral("High"), QStringLiteral("Normal"), QStringLiteral("Low")};
    Label10 = label("Label10", QStringLiteral("Profile:"), 16, 468);
    profileBox = combo("profileBox", 58, 464, 208, 21, FactoryProfileNames());
    profileBox->setMaxVisibleItems(20);
    Label1 = label("Label1", QStringLiteral("Video Quality:"), 268, 468);
    VQualityBtn = combo("VQualityBtn", 349, 464, 73, 21, levels);
    VQualityBtn->setCurrentIndex(1);
    Label2 = label("Label2", QStringLiteral("Audio Quality:"), 430, 466);
    AQualityBtn = combo("AQualityBtn", 513, 462, 72, 21, levels);
    AQualityBtn->setCurrentIndex(1);
    settingBtn = button("settingBtn", "settings", 586, 460, 25, 25, {}, QStringLiteral("Advanced Profile Settings"));

    Label13 = label("Label13", QStringLiteral("Destination:"), 16, 501);
    pathdir = new QLineEdit(bg);
    pathdir->setObjectName(QStringLiteral("pathdir"));
    pathdir->setGeometry(88, 498, 241, 22);
    browseBtn = button("browseBtn", "smallbutton", 329, 497, 48, 23, QStringLiteral("Browse"));
    OpenBtn = button("OpenBtn", "smallbutton", 383, 497, 39, 23, QStringLiteral("Open"));
    Label14 = label("Label14", QStringLiteral("After  Done :"), 432, 502);
    afterDoneBox = combo("afterDoneBox", 513, 499, 96, 21,
                         {QStringLiteral("No Action"), QStringLiteral("Browse Output"), QStringLiteral("Turn Off"),
                          QStringLiteral("Hibernate"), QStringLiteral("Stand By")});

    startButton = button("startButton", "start", 612, 456, 172, 98);
    ProgressBar1 = new QProgressBar(bg);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(11, 534, 578, 22);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    progressEdit = label("progressEdit", QStringLiteral("Please   add   file(s)"), 18, 538);
    // At least its place's width; wider where the skin's font needs it, so no letter is cut.
    progressEdit->resize(std::max(96, progressEdit->sizeHint().width()), 17);
    logBtn = button("logBtn", "log", 589, 534, 22, 22, {}, QStringLiteral("View Log"));

}

void TForm1::UpdateControlStates()
{
    const bool hasRows = m_jobs->rowCount() > 0;
    const bool running = m_runner->isUnderWay();
    const bool adding = m_adder->isBusy();

    listview->setVisible(hasRows || m_addingFiles || adding);
    // While files are being added, Add stops the add.
    addButton->setHint(adding ? QStringLiteral("stop adding") : QStringLiteral("add  movies"));
    for (TPictureButton *b : {trimBtn, CropBtn, effectBtn})
        b->setEnabled(hasRows);
    // Off while a job's encoder runs; between two jobs of a run it lights up again.
    startButton->setEnabled(hasRows && !m_runner->isConverting());
    for (TPictureButton *b : {delBtn, mUpBtn, mDownBtn, clearBtn})
        b->setEnabled(!running);
    progressEdit->setVisible(!running);
    ProgressBar1->setTextVisible(running);

    const PreviewState preview = m_previewSession->state();
    const bool playing = preview == PreviewState::Playing;
    // Play and Pause share a place: the keyboard's focus goes over to the one that shows.
    const bool playPauseFocused = previewBtn->hasFocus() || pauseBtn->hasFocus();
    previewBtn->setVisible(!playing);
    previewBtn->setEnabled(preview != PreviewState::Idle && !playing && previewAvailable());
    pauseBtn->setVisible(playing);
    pauseBtn->setEnabled(playing);
    stopBtn->setEnabled(m_previewSession->isEmbedded());
    TrackBar1->setEnabled(preview != PreviewState::Idle && preview != PreviewState::Armed && previewAvailable());
    if (playPauseFocused) {
        TPictureButton *shown = playing ? pauseBtn : previewBtn;
        if (shown->isEnabled())
            shown->setFocus(Qt::TabFocusReason);
    }
}

void TForm1::FormCreate()
{
    const AppPaths &paths = Paths();

    // The window's shape: a rectangle with rounded corners.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width(), height()), 7.5, 7.5);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));

    if (QFileInfo::exists(paths.UserProfileFile)) {
        profileBox->addItems(ListUserProfiles());
        profileBox->setCurrentIndex(0);
    }

    pathdir->setText(DefaultDestination(paths.HomeDir));
    DestinationHistory::createIfMissing(paths.DestinationHistoryFile);
    if (QFileInfo::exists(paths.DestinationHistoryFile))
        destinationHistory().load(paths.DestinationHistoryFile);
    destinationHistory().add(pathdir->text());

    // A missing access word is told once, plainly, rather than as every file failing to load.
    if (const QString problem = AccessTokenProblem(); !problem.isEmpty()) {
        if (m_log)
            m_log->append(problem + QLatin1Char('\n'), false);
        QTimer::singleShot(0, this, [this, problem] { Messages::ShowMessage(this, problem); });
    }
}

void TForm1::wireSignals()
{
    connect(minBtn, &TPictureButton::clicked, this, &TForm1::minBtnClick);
    connect(closeBtn, &TPictureButton::clicked, this, &TForm1::closeBtnClick);
    connect(logBtn, &TPictureButton::clicked, this, &TForm1::logBtnClick);
    connect(addButton, &TPictureButton::clicked, this, &TForm1::addButtonClick);
    connect(startButton, &TPictureButton::clicked, this, &TForm1::startButtonClick);
    connect(delBtn, &TPictureButton::clicked, this, &TForm1::delBtnClick);
    connect(clearBtn, &TPictureButton::clicked, this, &TForm1::clearBtnClick);
    connect(mUpBtn, &TPictureButton::clicked, this, &TForm1::mUpBtnClick);
    connect(mDownBtn, &TPictureButton::clicked, this, &TForm1::mDownBtnClick);
    // The skinned title strip shows the window's title, as a frame's title bar would.
    connect(this, &QWidget::windowTitleChanged, appLabel, [this](const QString &title) {
        appLabel->setText(title);
        appLabel->adjustSize();
    });
    connect(suiImagePanel1, &TImagePanel::mousePressed, this, [this] {
        if (QWindow *w = windowHandle())
            w->startSystemMove();
    });

    // Destination field, output choices, the list's in-place name editor, about and help.
    connect(browseBtn, &TPictureButton::clicked, this, &TForm1::browseBtnClick);
    connect(OpenBtn, &TPictureButton::clicked, this, &TForm1::OpenBtnClick);
    connect(profileBox, &QComboBox::activated, this, &TForm1::profileBoxSelect);
    connect(VQualityBtn, &QComboBox::activated, this, &TForm1::VQualityBtnSelect);
    connect(AQualityBtn, &QComboBox::activated, this, &TForm1::AQualityBtnSelect);
    connect(aboutBtn, &TPictureButton::clicked, this, &TForm1::aboutBtnClick);
    connect(helpBtn, &TPictureButton::clicked, this, &TForm1::helpBtnClick);
    connect(settingBtn, &TPictureButton::clicked, this, &TForm1::settingBtnClick);
    EventHook::install(listview->viewport(), &m_hookLifetime, [this](QEvent *e) { return listviewViewportEvent(e); });

    // Keys, Tab order, the row menu; names and labels for screen readers; drop highlight and
    // the profile box's popup and hint.
    setupAccessibility();
    setupKeyboard();
    setupLooks();
    wirePreview();
    wireEdits();
}

void TForm1::wakeUp()
{
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    setFocus();
}

void TForm1::minBtnClick()
{
    // The whole application goes: the log window has no task bar entry of its own, so it is put
    // away and comes back when the main window is restored.
    if (m_log && m_log->isVisible()) {
        m_log->hide();
        m_logMinimised = true;
    }
    showMinimized();
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && m_logMinimised) {
        m_logMinimised = false;
        if (m_log)
            m_log->show();
    }
}

void TForm1::logBtnClick()
{
    if (m_log)
        m_log->toggle();
}


void TForm1::closeEvent(QCloseEvent *event)
{
    FormDestroy();
    if (m_log)
        m_log->close();
    event->accept();
}

void TForm1::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Whatever ended the program, the shutdown and sleep guard goes with it.
    m_runner->guard()->conversionStopped();
    EndProcessesByName(QStringLiteral("viewcore.exe"));
    EndProcessesByName(QStringLiteral("convcore.exe"));
    const QString file = Paths().DestinationHistoryFile;
    DestinationHistory::createIfMissing(file);
    if (QFileInfo::exists(file))
        destinationHistory().save(file);
    saveRememberedChoices();
}
