#include "ui/mainwindow.h"

#include "base/paths.h"
#include "base/toolsettings.h"
#include "edits/editopener.h"
#include "jobs/addqueue.h"
#include "jobs/joblist.h"
#include "jobs/recordchanges.h"
#include "jobs/rename.h"
#include "jobs/runcontroller.h"
#include "platform/conversionguard.h"
#include "platform/toolprocess.h"
#include "preview/previewpanel.h"
#include "preview/viewcoreplayer.h"
#include "profiles/profilestore.h"
#include "ui/aboutwindow.h"
#include "ui/addfiledialog.h"
#include "ui/destinationfield.h"
#include "ui/jobtable.h"
#include "ui/jobtablemenu.h"
#include "ui/logwindow.h"
#include "ui/outputchoices.h"
#include "ui/rememberedchoices.h"
#include "ui/runpanel.h"
#include "widgets/imagepanel.h"
#include "widgets/messages.h"
#include "widgets/picturebutton.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QTreeView>

TForm1::TForm1(TlogFrm *log, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Window), m_log(log)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Clipwright"));
    setFixedSize(795, 562);
    move(WindowPlacement::First(screen()->availableGeometry(), size(), QPoint(249, 113)));
    browseForFolder = [this](const QString &title) { return DestinationField::BrowseForFolder(this, title); };
    openUrl = &DestinationField::OpenWithDesktop;
    buildControls();
    buildObjects();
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

void TForm1::buildObjects()
{
    m_jobs = new JobList(this);
    m_table = std::make_unique<JobTable>(listview, listEdit, listPanel, m_jobs);
    m_table->setRenameFolder([this] { return pathdir->text(); });
    m_table->setFocusAfterRename(OpenBtn);
    for (TPictureButton *b : {trimBtn, CropBtn, effectBtn})
        m_editHints.insert(b, b->plainHint());

    m_destination = std::make_unique<DestinationField>(pathdir);
    // Through the window's members, which tests replace.
    m_destination->browse = [this](const QString &title) { return browseForFolder(title); };
    m_destination->open = [this](const QUrl &url) { return openUrl(url); };
    m_destination->apply = [this](const QString &) { return ApplyDestination(); };
    m_keepChoices.setSingleShot(true);
    m_keepChoices.setInterval(250);
    connect(&m_keepChoices, &QTimer::timeout, this, &TForm1::saveRememberedChoices);
    m_choices = std::make_unique<OutputChoices>(OutputChoices::Controls{profileBox, VQualityBtn, AQualityBtn, pathdir},
                                                m_table.get(), m_jobs, this);

    m_preview = std::make_unique<PreviewPanel>(PreviewPanel::Controls{playpanel, videoNamelabel, pretimeLabel, moveEdit, TrackBar1,
                                                                      previewBtn, pauseBtn, stopBtn, snapshotBtn, shotDirButton},
                                               m_jobs, this);
    auto viewcore = std::make_unique<ViewcorePlayer>(playpanel, ViewcorePlayer::Options{});
    m_player = viewcore->player();
    m_preview->session()->setPlayer(std::move(viewcore));
    m_preview->chooseRow = [this] {
        const int row = RequireSelectedJob();
        if (row >= 0)
            listEdit->hide();
        return row;
    };
    m_preview->selectedRows = [this] { return m_table->selectedRows(); };
    m_preview->fieldFolder = [this] { return pathdir->text(); };
    m_preview->open = [this](const QUrl &url) { return openUrl(url); };

    m_runner = new RunController(m_jobs, this);
    m_edits = std::make_unique<EditOpener>(m_jobs, this);
    m_edits->chooseRow = [this] { return RequireSelectedJob(); };
    m_edits->beforeTrim = [this] { stopBtnClick(); };
    // The dialog's player: one blank after the quoted file, and a shorter search.
    m_edits->trimPlayerFactory = [](QWidget *panel) {
        return std::make_unique<ViewcorePlayer>(panel, ViewcorePlayer::Options{true, 31});
    };

    m_adder = new AddQueue(this);
    // Each file takes the destination field as the files before it left it.
    m_adder->setDestinationSource([this] { return pathdir->text(); });

    // Opens where the last chosen files were, at first in the home folder.
    openFilesDialog = [this] {
        const QStringList files = AddFileDialog::Choose(this, &AddDialogFolder);
        m_keepChoices.start();
        return files;
    };
}

void TForm1::UpdateControlStates()
{
    const bool hasRows = m_jobs->rowCount() > 0;
    const bool running = m_runner->isUnderWay();
    const bool adding = m_adder->isBusy();

    listview->setVisible(hasRows || m_addingFiles || adding);
    // While files are being added, Add stops the add.
    addButton->setHint(adding ? QStringLiteral("stop adding") : QStringLiteral("add  movies"));
    // The selected job's own edits wait while it converts: its encoder works from the job as it
    // was when it started. The buttons' hints (and the row's) say so meanwhile.
    const int selected = m_table->selectedJobRow();
    const bool selectedConverting = selected >= 0 && m_jobs->state(selected).kind == JobState::Running;
    for (TPictureButton *b : {trimBtn, CropBtn, effectBtn}) {
        b->setEnabled(hasRows && !selectedConverting);
        b->setHint(selectedConverting ? QStringLiteral("Not while the selected file is being converted")
                                      : m_editHints.value(b));
    }
    // Off while a job's encoder runs; between two jobs of a run it lights up again. While it is
    // off during a run, its key offers to stop, as a press on it does.
    startButton->setEnabled(hasRows && !m_runner->isConverting());
    if (m_runPanel)
        m_runPanel->stopKey()->setEnabled(running && !startButton->isEnabled());
    for (TPictureButton *b : {delBtn, mUpBtn, mDownBtn, clearBtn})
        b->setEnabled(!running);
    progressEdit->setVisible(!running);
    ProgressBar1->setTextVisible(running);

    const PreviewState preview = m_preview->state();
    const bool playing = preview == PreviewState::Playing;
    // Play and Pause share a place: the keyboard's focus goes over to the one that shows.
    const bool playPauseFocused = previewBtn->hasFocus() || pauseBtn->hasFocus();
    previewBtn->setVisible(!playing);
    previewBtn->setEnabled(preview != PreviewState::Idle && !playing && previewAvailable());
    pauseBtn->setVisible(playing);
    pauseBtn->setEnabled(playing);
    stopBtn->setEnabled(previewSession()->isEmbedded());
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
    const std::pair<TPictureButton *, void (TForm1::*)()> clicks[] = {
        {minBtn, &TForm1::minBtnClick},       {closeBtn, &TForm1::closeBtnClick},     {logBtn, &TForm1::logBtnClick},
        {addButton, &TForm1::addButtonClick}, {startButton, &TForm1::startButtonClick}, {delBtn, &TForm1::delBtnClick},
        {clearBtn, &TForm1::clearBtnClick},   {mUpBtn, &TForm1::mUpBtnClick},         {mDownBtn, &TForm1::mDownBtnClick},
        {browseBtn, &TForm1::browseBtnClick}, {OpenBtn, &TForm1::OpenBtnClick},       {aboutBtn, &TForm1::aboutBtnClick},
        {helpBtn, &TForm1::helpBtnClick},     {settingBtn, &TForm1::settingBtnClick}, {trimBtn, &TForm1::trimBtnClick},
        {CropBtn, &TForm1::CropBtnClick},     {effectBtn, &TForm1::effectBtnClick},   {previewBtn, &TForm1::previewBtnClick},
        {pauseBtn, &TForm1::pauseBtnClick},   {stopBtn, &TForm1::stopBtnClick},       {snapshotBtn, &TForm1::snapshotBtnClick},
        {shotDirButton, &TForm1::shotDirButtonClick},
    };
    // A handler a conversion error ends (a file of unknown length, a profile's rate that is no
    // number) shows it and the program goes on.
    using Messages::Guarded;
    for (const auto &[button, handler] : clicks)
        connect(button, &TPictureButton::clicked, this, Guarded(this, handler));
    connect(profileBox, &QComboBox::activated, this, Guarded(this, &TForm1::profileBoxSelect));
    connect(VQualityBtn, &QComboBox::activated, this, Guarded(this, &TForm1::VQualityBtnSelect));
    connect(AQualityBtn, &QComboBox::activated, this, Guarded(this, &TForm1::AQualityBtnSelect));
    // The skinned title strip shows the window's title, as a frame's title bar would.
    connect(this, &QWidget::windowTitleChanged, appLabel, [this](const QString &title) {
        appLabel->setText(title);
        appLabel->adjustSize();
    });
    connect(suiImagePanel1, &TImagePanel::mousePressed, this, [this] {
        if (QWindow *w = windowHandle())
            w->startSystemMove();
    });

    // The list: however rows come or go, the controls follow; an empty list is never shown.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_jobs, signal, this, &TForm1::UpdateControlStates);
    connect(m_jobs, &QAbstractItemModel::modelReset, this, &TForm1::UpdateControlStates);
    connect(m_table.get(), &JobTable::rowMadeCurrent, this, Guarded(this, &TForm1::makeRowCurrent));
    connect(selection(), &QItemSelectionModel::selectionChanged, this, &TForm1::UpdateControlStates);
    connect(m_table.get(), &JobTable::pressedBesideRows, m_preview.get(), &PreviewPanel::clearNameUnlessShowing);
    connect(m_table.get(), &JobTable::filesDropped, this, Guarded(this, &TForm1::AddDroppedFiles));
    connect(m_destination.get(), &DestinationField::logText, this, [this](const QString &text) {
        if (m_log)
            m_log->append(text, false);
    });

    // Adding files.
    connect(m_adder, &AddQueue::addStarted, this, &TForm1::UpdateControlStates);
    connect(m_adder, &AddQueue::progressChanged, this, [this](int handled, int total) {
        showStatusText(QStringLiteral("Adding %1 of %2\u2026").arg(qMin(handled + 1, total)).arg(total));
    });
    connect(m_adder, &AddQueue::fileDone, this, Guarded(this, &TForm1::fileAdded));
    connect(m_adder, &AddQueue::conversionError, this, [](const QString &text) { Messages::ShowError(text); });
    connect(m_adder, &AddQueue::addFinished, this, [this] {
        showStatusText(QStringLiteral("Please   add   file(s)"));
        UpdateControlStates();
    });

    // The preview and the trim dialog's player.
    connect(previewSession(), &PreviewSession::message, this, &TForm1::logPreviewLine);
    connect(previewSession(), &PreviewSession::stateChanged, this, &TForm1::UpdateControlStates);
    connect(m_edits.get(), &EditOpener::message, this, &TForm1::logPreviewLine);

    // Keys, Tab order, the row menu; names and labels for screen readers.
    setupAccessibility();
    setupKeyboard();

    // The run: the Start button, the progress bar and the title follow it; its requests.
    m_runPanel = std::make_unique<RunPanel>(m_runner, RunPanel::Controls{startButton, ProgressBar1, logBtn, afterDoneBox}, this);
    connect(m_runPanel.get(), &RunPanel::stateChanged, this, &TForm1::UpdateControlStates);
    connect(m_runner, &RunController::logText, this, [this](const QString &text) {
        if (m_log)
            m_log->append(text, true);
    });
    connect(m_runner, &RunController::sleepAnnounced, this, &TForm1::sleepAnnounced);
    connect(m_runner, &RunController::closeWindowRequested, this, &QWidget::close);
    connect(m_runner, &RunController::browseOutputRequested, OpenBtn, &QAbstractButton::click);
    connect(m_runner, &RunController::afterDoneFailed, this, [this](const QString &text) { Messages::ShowMessage(this, text); });
    // Shown once the run has ended: the box waits for the user, the run does not.
    connect(m_runner, &RunController::halted, this, [this](const QString &text) {
        QTimer::singleShot(0, this, [this, text] { Messages::ShowMessage(this, text); });
    }, Qt::QueuedConnection);
    connect(m_runner, &RunController::openFolderRequested, this, [this](const QString &folder) {
        openUrl(QUrl::fromLocalFile(folder));
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &TForm1::sessionEndRequested, Qt::DirectConnection);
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

    // The keys users of desktop converters reach for; each shows in its button's hint (the
    // keypad's Enter starts too: RunPanel).
    addButton->setKey(QKeySequence(Qt::CTRL | Qt::Key_O));
    delBtn->setKey(QKeySequence(Qt::Key_Delete));
    mUpBtn->setKey(QKeySequence(Qt::CTRL | Qt::Key_Up));
    mDownBtn->setKey(QKeySequence(Qt::CTRL | Qt::Key_Down));
    startButton->setKey(QKeySequence(Qt::CTRL | Qt::Key_Return));
    helpBtn->setKey(QKeySequence(Qt::Key_F1));
    logBtn->setKey(QKeySequence(Qt::CTRL | Qt::Key_L));

    // The row menu offers what the buttons offer, for the row under the pointer.
    m_menu = std::make_unique<JobTableMenu>(listview, std::vector<JobTableMenu::Entry>{
        {"Trim", trimBtn}, {"Crop", CropBtn}, {"Effect", effectBtn},
        {"Play", previewBtn}, {"Remove", delBtn}, {"Open output folder", OpenBtn}}, this);
    listMenu = m_menu->menu();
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

// ---- The list: its rows, adding files, and a row made current

QItemSelectionModel *TForm1::selection() const
{
    return m_table->selection();
}

int TForm1::RequireSelectedJob()
{
    const int row = SelectedJobRow(selection());
    if (row < 0)
        Messages::ShowMessage(this, QStringLiteral("First select a file in the filelist!"));
    return row;
}

void TForm1::showStatusText(const QString &text)
{
    progressEdit->setText(text);
    // At least its place's width; wider where the text needs it, so no letter is cut.
    progressEdit->resize(std::max(96, progressEdit->sizeHint().width()), 17);
}

void TForm1::addButtonClick()
{
    // A press while files are being added stops the add.
    if (addingFiles()) {
        cancelAdding();
        return;
    }
    m_addingFiles = true;
    UpdateControlStates();
    const QStringList names = openFilesDialog();
    m_addingFiles = false;
    AddFiles(names);
    UpdateControlStates();
}

void TForm1::AddDroppedFiles(const QStringList &paths)
{
    // Long names are cut as the drop has always cut them; the add rejects what they no longer name.
    QStringList names;
    for (const QString &path : paths)
        names << path.left(499);
    if (names.isEmpty())
        return;
    listview->show();
    AddFiles(names);
}

void TForm1::AddFiles(const QStringList &names)
{
    m_adder->add(names, m_choices->forAdding());
}

bool TForm1::addingFiles() const
{
    return m_adder->isBusy();
}

void TForm1::cancelAdding()
{
    m_adder->cancel();
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && (addingFiles() || m_runner->isUnderWay())) {
        // Esc stops what is under way: an add first, else the run (after asking).
        if (addingFiles())
            cancelAdding();
        else
            m_runPanel->askToStop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::fileAdded(const AddOutcome &out, const QString &destination)
{
    if (!out.probeOutput.isEmpty() && m_log)
        m_log->append(out.probeOutput, false);
    if (out.kind == AddOutcome::CannotStart) {
        Messages::ShowMessage(this, out.message);
        return;
    }
    if (out.kind == AddOutcome::Rejected) {
        Messages::Show(Messages::Kind::Information, this, out.message, out.reason);
        return;
    }
    // The first file of an empty list makes Play ready.
    if (m_jobs->rowCount() == 0)
        previewSession()->arm();
    m_jobs->append(out.row);
    pathdir->setText(destination);
}

void TForm1::delBtnClick()
{
    m_jobs->removeRowList(m_table->selectedRows());
    m_preview->reset();
}

void TForm1::clearBtnClick()
{
    m_jobs->clear();
    m_preview->reset();
}

void TForm1::mUpBtnClick() { m_table->moveSelected(-1); }
void TForm1::mDownBtnClick() { m_table->moveSelected(+1); }

void TForm1::makeRowCurrent(int row)
{
    listEdit->hide();
    LoadPreviewSource(row);
    pathdir->setText(FolderOfPath(m_jobs->record(row).OutputFile));
    m_choices->showJob(m_jobs->record(row));
}

void TForm1::listviewMouseDown(const QPoint &pos) { m_table->press(pos); }
void TForm1::listviewContextMenu(const QPoint &pos) { m_menu->popupAt(pos); }
void TForm1::listEditChange() { m_table->nameChanged(); }
void TForm1::listEditKeyPress() { m_table->nameEntered(); }
void TForm1::listEditExit() { m_table->nameLeft(); }

// ---- The destination field and the output choices

DestinationHistory &TForm1::destinationHistory()
{
    return m_destination->history();
}

void TForm1::pathdirMouseUp() { m_destination->mouseUp(); }
void TForm1::pathdirKeyPress() { m_destination->enter(); }
void TForm1::pathdirKeyUp(int key) { m_destination->keyUp(key); }
void TForm1::pathdirExit() { m_destination->leave(); }
void TForm1::browseBtnClick() { m_destination->browseClicked(); }
void TForm1::OpenBtnClick() { m_destination->openClicked(); }

bool TForm1::ApplyDestination()
{
    m_keepChoices.start();
    return ApplyDestinationToRows(*m_jobs, m_table->targetRows(), pathdir->text());
}

void TForm1::profileBoxSelect()
{
    m_choices->profileChosen();
    m_keepChoices.start();
}
void TForm1::VQualityBtnSelect()
{
    m_choices->qualityChosen(true);
    m_keepChoices.start();
}
void TForm1::AQualityBtnSelect()
{
    m_choices->qualityChosen(false);
    m_keepChoices.start();
}
void TForm1::ShowQualityLevel(const QString &bitRate, bool video) { m_choices->showQualityLevel(bitRate, video); }
void TForm1::settingBtnClick() { m_choices->editSettings(); }
TSettingFrm *TForm1::settingFrm() const { return m_choices->settings(); }

// ---- The preview and the edit dialogs

void TForm1::previewBtnClick() { m_preview->play(); }
void TForm1::pauseBtnClick() { m_preview->pause(); }
void TForm1::stopBtnClick() { m_preview->stop(); }
void TForm1::PreviewTick() { previewSession()->tick(); }
void TForm1::TrackBar1Change() { m_preview->showTime(); }
void TForm1::snapshotBtnClick() { m_preview->snapshot(); }
void TForm1::shotDirButtonClick() { m_preview->openSnapshotFolder(); }
void TForm1::LoadPreviewSource(int row) { m_preview->loadSource(row); }
void TForm1::ClosePlayer() { previewSession()->close(); }

void TForm1::logPreviewLine(const QString &text)
{
    if (m_log)
        m_log->append(text + QStringLiteral("\r\n"), true);
}

void TForm1::setPreviewUnavailable(const QString &why)
{
    m_preview->setUnavailable(why);
    // The trim dialog plays in a panel of its own the same way: without a player it has no Play.
    m_edits->trimPlayerFactory = nullptr;
    if (m_log)
        m_log->append(why + QStringLiteral("\r\n"), false);
    UpdateControlStates();
}

void TForm1::trimBtnClick() { m_edits->editTrim(); }
void TForm1::CropBtnClick() { m_edits->editCrop(); }
void TForm1::effectBtnClick() { m_edits->editEffect(); }

// ---- The run, and the session's end

ConversionRun *TForm1::run() const
{
    return m_runner->run();
}

void TForm1::startButtonClick() { m_runPanel->startOrStop(); }
void TForm1::RunAfterDoneAction() { m_runner->runAfterDoneAction(); }

void TForm1::showSystemMessage(const QString &text)
{
    wakeUp();
    Messages::Show(Messages::Kind::Warning, this, text);
}

void TForm1::sessionEndRequested(QSessionManager &manager)
{
    if (!m_runner->refusesShutdown()) {
        // The session may end; a playing preview stops first.
        stopBtnClick();
        return;
    }
    manager.cancel();
    // The box is shown while the session manager waits, when it lets us talk to the user;
    // otherwise the refusal goes back at once and the box follows.
    if (manager.allowsInteraction())
        showSystemMessage(ConversionGuard::shutdownRefusedText());
    else
        QTimer::singleShot(0, this, [this] { showSystemMessage(ConversionGuard::shutdownRefusedText()); });
}

void TForm1::sleepAnnounced()
{
    // logind announces only a sleep it is going to carry out; the inhibitor held during a run is
    // what refuses the others, so here the user is warned, or an idle preview stopped.
    if (m_runner->refusesShutdown())
        showSystemMessage(ConversionGuard::sleepRefusedText());
    else
        stopBtnClick();
}

void TForm1::closeBtnClick()
{
    if (m_runner->isConverting()) {
        if (!Messages::Confirm(this, QStringLiteral("The current conversion will fail if you exit Clipwright now.\r\n\r\n"
                                                    "Do you want to continue?")))
            return;
        EndProcessesByName(QStringLiteral("convcore.exe"));
        m_runner->abandon();
    }
    // The player is told to quit before the tools are ended.
    ClosePlayer();
    EndProcessesByName(QStringLiteral("convcore.exe"));
    EndProcessesByName(QStringLiteral("viewcore.exe"));
    // The program leaves through its normal exit: the history is saved on the way out.
    close();
}

// ---- About, help, and the choices kept between sessions

void TForm1::aboutBtnClick()
{
    if (!m_about)
        m_about = new TaboutFrm([this](const QUrl &url) { return openUrl(url); }, this);
    // Placed anew at every opening: centred over the main window, 94 pixels below its top.
    m_about->move(x() + (width() - m_about->width()) / 2, y() + 94);
    m_about->exec();
}

void TForm1::helpBtnClick()
{
    TaboutFrm::OpenHelp(this, openUrl);
}

void TForm1::applyRememberedChoices()
{
    const RememberedChoices kept = RememberedChoices::load(RememberedChoices::fileIn(Paths().UserDataDir))
                                       .standing(m_choices->profileNames(), OutputChoices::itemsOf(VQualityBtn));
    m_choices->restore(kept);
    if (!kept.destination.isEmpty()) {
        pathdir->setText(kept.destination);
        destinationHistory().add(kept.destination);
    }
    if (!kept.addFolder.isEmpty())
        AddDialogFolder = kept.addFolder;
}

void TForm1::saveRememberedChoices()
{
    m_keepChoices.stop();
    RememberedChoices choices;
    m_choices->keep(choices);
    choices.destination = pathdir->text();
    choices.addFolder = AddDialogFolder;
    if (m_choicesKept && *m_choicesKept == choices)
        return;
    const QString file = RememberedChoices::fileIn(Paths().UserDataDir);
    if (!choices.save(file)) {
        qWarning("Clipwright could not keep its choices in %s", qPrintable(file));
        return;
    }
    m_choicesKept = choices;
}
