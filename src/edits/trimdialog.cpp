/*
 * Builds the trim dialog and keeps its two clock fields, its length field and its slider's
 * selection in agreement, while a PreviewSession plays the source file and holds the slider's
 * position. loadFrom fills the Trim inputs. On showing, and on returning from another application,
 * FormActivate loads the session and sets the fields from those inputs. Every field change goes
 * through checkField, which updates the length and the band or, for a typed change that fails,
 * takes the change back. OK runs acceptRange before closing. storeInto then copies the start field
 * and the length field into the job.
 */
#include "edits/trimdialog.h"

#include "base/clocktext.h"
#include "edits/selectionslider.h"
#include "edits/timeedit.h"
#include "jobs/startrecord.h"
#include "widgets/imagepanel.h"
#include "widgets/messages.h"
#include "widgets/dialogparts.h"
#include "widgets/picturebutton.h"

#include <QGuiApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

// The length field shows this until a check computes a length, and FormActivate puts it back on
// each load.
const QString kUnset = QStringLiteral("========");

} // namespace

TtrimFrm::TtrimFrm(QWidget *parent)
    : TSkinDialog(QStringLiteral("Trim"), QSize(445, 369), parent)
{
    setObjectName(QStringLiteral("trimFrm"));

    auto label = [&](const char *name, const QString &text, int x, int y) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    auto timeField = [&](const char *name, int y, QLabel *caption) {
        auto *e = new TTimeEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(42, y, 60, 21);
        e->setText(QStringLiteral("00:00:00"));
        caption->setBuddy(e);
        // The accessible name is the caption without its last character, so "Set Start Time:"
        // gives "Set Start Time".
        e->setAccessibleName(caption->text().chopped(1));
        return e;
    };
    auto button = [&](const char *name, const QString &skin, int x, int y, int w, int h, const QString &text,
                      const QString &hint = QString(), const QString &spoken = QString()) {
        auto *b = new TDialogButton(text, this);
        if (!skin.isEmpty())
            b->setSkin(skin);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, w, h);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        // The spoken name falls back from the explicit one to the text, then to the tooltip, so
        // the icon-only buttons are named by their hint.
        b->setAccessibleName(!spoken.isEmpty() ? spoken : !text.isEmpty() ? text : hint);
        return b;
    };

    Label1 = label("Label1", QStringLiteral("Set Start Time:"), 42, 69);
    edit1 = timeField("edit1", 88, Label1);
    Label2 = label("Label2", QStringLiteral("Set End Time:"), 42, 138);
    edit2 = timeField("edit2", 157, Label2);
    Label3 = label("Label3", QStringLiteral("Selected Length:"), 42, 203);
    Edit3 = new QLineEdit(kUnset, this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setGeometry(42, 222, 60, 21);
    Edit3->setReadOnly(true);
    Label3->setBuddy(Edit3);
    Edit3->setAccessibleName(QStringLiteral("Selected Length"));
    resetBtn = button("resetBtn", QString(), 43, 284, 57, 27, QStringLiteral("Reset"));

    playpanel = new TImagePanel(this);
    playpanel->setObjectName(QStringLiteral("playpanel"));
    playpanel->setGeometry(165, 40, 259, 194);
    playpanel->setFallbackColor(QColor(0x10, 0x20, 0x20));
    StaticText1 = label("StaticText1", QStringLiteral("00:00:00"), 264, 238);
    StaticText1->resize(64, 22);
    StaticText1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    StaticText1->setAccessibleName(QStringLiteral("Position"));
    TrackBar1 = new TSelectionSlider(this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setGeometry(156, 256, 278, 20);
    // The slider's units are seconds; its maximum stays 0 until the session reports a duration
    // through durationChanged.
    TrackBar1->setRange(0, 0);
    TrackBar1->setPageStep(10);
    TrackBar1->setAccessibleName(QStringLiteral("Position"));
    playBtn = button("playBtn", QStringLiteral("play-large"), 194, 278, 42, 42, {}, QStringLiteral("Play"));
    pauseBtn = button("pauseBtn", QStringLiteral("pause-large"), 194, 278, 42, 42, {}, QStringLiteral("Pause"));
    // Play and Pause share one place; showPauseButton shows and enables only the one that fits the
    // state.
    pauseBtn->hide();
    pauseBtn->setEnabled(false);
    startBtn = button("startBtn", QStringLiteral("mark-start"), 330, 280, 34, 37, {}, QStringLiteral("Set Start Point"));
    endBtn = button("endBtn", QStringLiteral("mark-end"), 379, 280, 34, 37, {}, QStringLiteral("Set End Poiont"),
                    QStringLiteral("Set End Point"));
    BitBtn3 = button("BitBtn3", QString(), 216, 336, 74, 30, QStringLiteral("OK"));
    BitBtn5 = button("BitBtn5", QString(), 336, 336, 74, 30, QStringLiteral("Cancel"));
    setDefaultButton(BitBtn3);

    // Reading order: the fields down the left, the slider, then the row of buttons under it.
    QWidget *order[] = {edit1, edit2, Edit3, TrackBar1, resetBtn, playBtn, pauseBtn, startBtn, endBtn, BitBtn3, BitBtn5};
    // Starting at 1 links each widget to the one before it, so the 11 widgets get 10 links.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The session keeps the slider's position; the slider tells it of the user's moves.
    m_session = new PreviewSession(this);
    // Each time the session calls endPosition, it reads the band's start second.
    m_session->endPosition = [this] { return TrackBar1->selStart(); };
    connect(m_session, &PreviewSession::durationChanged, TrackBar1, &QSlider::setMaximum);
    // QSlider::setValue emits valueChanged only when the value changes, and that signal also feeds
    // setPosition and the position label.
    connect(m_session, &PreviewSession::positionChanged, TrackBar1, &QSlider::setValue);
    connect(m_session, &PreviewSession::stateChanged, this, [this](PreviewSession::State state) {
        showPauseButton(state == PreviewSession::State::Playing);
    });
    connect(TrackBar1, &QSlider::valueChanged, m_session, &PreviewSession::setPosition);
    // While the user drags the thumb, the session is told it is held; releasing clears that.
    connect(TrackBar1, &QSlider::sliderPressed, m_session, [this] { m_session->setHeld(true); });
    connect(TrackBar1, &QSlider::sliderReleased, m_session, [this] { m_session->setHeld(false); });
    // The dialog starts with no player: Play is disabled and the panel is plain until a caller
    // supplies one.
    setPlayer(nullptr);
    // A typed time of 24 hours or more ends the check with its conversion error, shown here.
    connect(edit1, &TTimeEdit::typed, this, Messages::Guarded([this] { edit1Change(true); }));
    connect(edit2, &TTimeEdit::typed, this, Messages::Guarded([this] { edit2Change(true); }));
    connect(TrackBar1, &QSlider::valueChanged, this, &TtrimFrm::TrackBar1Change);
    // A field left holding a time that is no time makes the buttons that check it fail with
    // its conversion error, shown here.
    const std::pair<TDialogButton *, void (TtrimFrm::*)()> clicks[] = {
        {resetBtn, &TtrimFrm::resetBtnClick}, {playBtn, &TtrimFrm::playBtnClick},
        {pauseBtn, &TtrimFrm::pauseBtnClick}, {startBtn, &TtrimFrm::startBtnClick},
        {endBtn, &TtrimFrm::endBtnClick},     {BitBtn3, &TtrimFrm::BitBtn3Click},
        {BitBtn5, &TtrimFrm::BitBtn5Click}};
    // Each of the seven buttons runs its handler inside Messages::Guarded.
    for (const auto &[button, handler] : clicks)
        connect(button, &QAbstractButton::clicked, this, Messages::Guarded(this, handler));
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The flag is set only while the dialog is visible; event() uses it to reload the fields
        // on the next activation.
        if (state != Qt::ApplicationActive && isVisible())
            m_leftApplication = true;
    });
}

TtrimFrm::~TtrimFrm()
{
    endPlayer();
}

void TtrimFrm::setPlayer(std::unique_ptr<EmbeddedPlayer> player)
{
    // Read before the move, since player is empty afterwards.
    const bool playable = player != nullptr;
    m_session->setPlayer(std::move(player));
    showPauseButton(false);
    // No player, no playing: Play does not offer what it cannot do.
    playBtn->setEnabled(playable);
    // The panel's picture invites the user to press Play; without a player it stays plain.
    playpanel->setPicture(playable ? SkinDir() + QStringLiteral("/trimpanel.png") : QString());
    playBtn->setToolTip(playable ? QStringLiteral("Play") : QStringLiteral("Play (no player available)"));
}

void TtrimFrm::loadFrom(const TStartRecord &job)
{
    // Only the first 8 characters are kept, so a duration such as "01:02:03.45" becomes
    // "01:02:03".
    const QString total = job.Duration.left(8);
    // Read before anything is shown: a file of unknown length stops here.
    ClockTextToSeconds(total);
    ClockTextToSeconds(job.StartTime);
    ClockTextToSeconds(job.ClipLength);
    // The inputs are assigned only after all three conversions passed, so a throw leaves the
    // previous job's inputs as they were.
    TrimSource = job.SourceFile;
    TrimTotal = total;
    TrimStart = job.StartTime;
    TrimLength = job.ClipLength;
}

void TtrimFrm::storeInto(TStartRecord &job) const
{
    // The length comes from Edit3 rather than the end field, so the job keeps a start plus a
    // length.
    job.StartTime = edit1->text();
    job.ClipLength = Edit3->text();
}

void TtrimFrm::showEvent(QShowEvent *event)
{
    TSkinDialog::showEvent(event);
    // Cleared on every showing, so a switch made before this showing does not force a reload.
    m_leftApplication = false;
    edit1->setFocus();
    Messages::RunGuarded([this] { FormActivate(); });
}

bool TtrimFrm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate) {
        // The player's window takes the focus as it appears; the user has not left the dialog.
        if (!(player() && player()->holdsFocus()))
            FormDeactivate();
    } else if (event->type() == QEvent::WindowActivate && m_leftApplication) {
        // Back from another application: the fields come from the job again.
        m_leftApplication = false;
        Messages::RunGuarded([this] { FormActivate(); });
    }
    return TSkinDialog::event(event);
}

void TtrimFrm::FormActivate()
{
    const int start = ClockTextToSeconds(TrimStart);
    // For example, a start of 00:01:00 and a length of 00:02:30 give an end of 210 seconds, or
    // 00:03:30.
    const int end = start + ClockTextToSeconds(TrimLength);
    m_session->load(TrimSource, TrimTotal);
    TrackBar1->setSelStart(start);
    Edit3->setText(kUnset);
    // The start is checked against the job's end, not against what an earlier job left here.
    edit2->setText(SecondsToClockText(end));
    setFieldText(edit1, TrimStart);
    // Set before edit2's check, which sets it again only when the check passes.
    TrackBar1->setSelEnd(end);
    setFieldText(edit2, SecondsToClockText(end));
    // TrackBar1Change is called directly so the position label is refreshed even when the slider
    // was already at 0 and emitted nothing.
    m_session->setPosition(0);
    TrackBar1Change();
}

void TtrimFrm::FormDeactivate()
{
    endPlayer();
}

void TtrimFrm::setFieldText(TTimeEdit *field, const QString &text)
{
    field->setText(text);
    // typed is false, so a failing check never takes this text back; it only moves the focus to
    // the field.
    checkField(field, false);
}

void TtrimFrm::edit1Change(bool typed)
{
    checkField(edit1, typed);
}

void TtrimFrm::edit2Change(bool typed)
{
    checkField(edit2, typed);
}

void TtrimFrm::checkField(TTimeEdit *field, bool typed)
{
    // Tens of minutes and of seconds above 5 become 0, where the caret stays.
    QString text = field->text();
    // Indexes 3 and 6 are the tens digits of minutes and seconds: "00:75:00" becomes "00:05:00".
    // The hours are not touched.
    for (int at : {3, 6}) {
        if (text.size() > at && text.at(at) > QLatin1Char('5') && text.at(at) <= QLatin1Char('9'))
            text[at] = QLatin1Char('0');
    }
    if (text != field->text()) {
        // setText moves the cursor and drops the selection, so both are saved here and restored
        // after the replacement.
        const int caret = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
        const int selected = int(field->selectedText().size());
        field->setText(text);
        field->setSelection(caret, selected);
    }

    const bool isStart = field == edit1;
    const int own = TimeTextToSeconds(field->text());
    const int start = isStart ? own : TimeTextToSeconds(edit1->text());
    // Only the changed field is read as own. The other end comes from the other field's current
    // text.
    const int end = isStart ? TimeTextToSeconds(edit2->text()) : own;
    // For example, with a total of 00:10:00 and a start of 00:02:00, a typed end of 00:12:00 (720
    // > 600) fails. An end of 00:05:00 passes and sets the length to 00:03:00.
    if (start <= end && own <= ClockTextToSeconds(TrimTotal)) {
        Edit3->setText(SecondsToClockText(end - start));
        if (isStart)
            TrackBar1->setSelStart(own);
        else
            TrackBar1->setSelEnd(own);
        return;
    }
    // A typed change returns to its earlier text and one-character selection. Text set by the
    // dialog stays as set, and the focus moves to the field either way.
    if (typed)
        field->takeBack();
    field->setFocus();
}

void TtrimFrm::showPauseButton(bool playing)
{
    // Saved before the swap, since hiding the focused button would otherwise leave the focus
    // nowhere on the pair.
    const bool focused = playBtn->hasFocus() || pauseBtn->hasFocus();
    // Play is enabled only when nothing plays and a player exists.
    playBtn->setEnabled(!playing && player());
    playBtn->setVisible(!playing);
    pauseBtn->setEnabled(playing);
    pauseBtn->setVisible(playing);
    if (focused)
        (playing ? pauseBtn : playBtn)->setFocus();
}

void TtrimFrm::playBtnClick()
{
    m_session->play();
}

void TtrimFrm::pauseBtnClick()
{
    m_session->pause();
}

void TtrimFrm::TrimTick()
{
    m_session->tick();
}

void TtrimFrm::TrackBar1Change()
{
    // The slider's value is whole seconds; the same clock text serves as the label and as the
    // slider's spoken description.
    const QString clock = SecondsToClockText(TrackBar1->value());
    StaticText1->setText(clock);
    TrackBar1->setAccessibleDescription(clock);
}

void TtrimFrm::startBtnClick()
{
    const int at = TrackBar1->value();
    // A start mark at or after the band's end is ignored; for example, an end of 90 and a position
    // of 90 changes nothing, so marking never yields an empty or reversed band.
    if (at >= TrackBar1->selEnd())
        return;
    setFieldText(edit1, SecondsToClockText(at));
    // Setting selStart explicitly after the field's check puts the band at the marked second
    // whatever the check decided.
    TrackBar1->setSelStart(at);
}

void TtrimFrm::endBtnClick()
{
    const int at = TrackBar1->value();
    // The end mark counts only strictly after the band's start.
    if (TrackBar1->selStart() >= at)
        return;
    setFieldText(edit2, SecondsToClockText(at));
    TrackBar1->setSelEnd(at);
}

void TtrimFrm::resetBtnClick()
{
    // Order matters: the start becomes 0 first, so the end's check against start 0 passes for any
    // total.
    setFieldText(edit1, QStringLiteral("00:00:00"));
    setFieldText(edit2, TrimTotal);
    Edit3->setText(TrimTotal);
}

void TtrimFrm::endPlayer()
{
    // Only a player this dialog started is ended; there is none to end otherwise.
    m_session->close(PreviewSession::Ending::End);
}

void TtrimFrm::BitBtn3Click()
{
    accept();
}

void TtrimFrm::BitBtn5Click()
{
    reject();
}

void TtrimFrm::accept()
{
    // Called from inside Qt (OK, Enter): its conversion error is shown here.
    Messages::RunGuarded([this] { acceptRange(); });
}

void TtrimFrm::acceptRange()
{
    // What the job receives must be a range the encoder can convert; a field left holding a
    // time of 24 hours or more raises its conversion error again and the dialog stays.
    const int start = TimeTextToSeconds(edit1->text());
    const int end = TimeTextToSeconds(edit2->text());
    const int total = ClockTextToSeconds(TrimTotal);
    // For example, a start of 00:04:00 with an end of 00:03:00, or an end past the total, keeps
    // the dialog open with focus on the start field.
    if (start > end || end > total) {
        Messages::ShowMessage(this, QStringLiteral("Set a start time before the end time, and an end time "
                                                   "not later than %1.").arg(TrimTotal));
        edit1->setFocus();
        return;
    }
    // An empty range is refused only for a file that has length; with a total of 0, 00:00:00 to
    // 00:00:00 is accepted.
    if (start == end && total > 0) {
        Messages::ShowMessage(this, QStringLiteral("The selected length is 00:00:00. "
                                                   "Set an end time later than the start time."));
        edit2->setFocus();
        return;
    }
    // Recomputed from the fields, so the length storeInto copies matches the fields as accepted.
    Edit3->setText(SecondsToClockText(end - start));
    endPlayer();
    TSkinDialog::accept();
}

void TtrimFrm::reject()
{
    // Cancel also ends the player before closing.
    endPlayer();
    TSkinDialog::reject();
}
