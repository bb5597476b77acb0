/*
 * Qt Test cases for `TtrimFrm` alone, with no main window. `init` makes a fresh dialog, and `open`
 * fills its `TrimSource`, `TrimTotal`, `TrimStart` and `TrimLength` before showing it without a
 * modal loop. The tests then type into the time fields, move `TrackBar1` and press buttons
 * directly. A handler set once for the whole run gathers every message text in `messages`. Player
 * behaviour is driven through `ScriptedTrimPlayer`, which only appends call names to `calls`,
 * while the tests call `TrimTick` by hand to step the dialog's clock. `main` builds a
 * `TApplication`, and `init` fails any test that logs "escaped its handler".
 */
#include "app/application.h"
#include "base/clocktext.h"
#include "edits/selectionslider.h"
#include "edits/timeedit.h"
#include "edits/trimdialog.h"
#include "widgets/imagepanel.h"
#include "widgets/messages.h"
#include "widgets/dialogparts.h"
#include "widgets/skintitlebar.h"

#include <QAccessible>
#include <QClipboard>
#include <QFileInfo>
#include <QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

// A scripted stand-in for the player: it only records what the dialog asks of it, so the
// dialog's own clock (its tick, the seek rule, the end of the file) can be driven tick by tick.
class ScriptedTrimPlayer : public EmbeddedPlayer
{
public:
    // The list is not owned; the test's `calls` member outlives each dialog because `cleanup`
    // resets the dialog first.
    explicit ScriptedTrimPlayer(QStringList *calls) : m_calls(calls) {}
    // Chooses whether `start` emits `adopted` or `notFound`; a test flips it before the first
    // start.
    bool windowAppears = true;

    // Records only the file name and the second, so "/videos/clip.mp4" started at 0 gives "start
    // clip.mp4 0". The signal is emitted before `start` returns.
    bool start(const QString &source, int second) override
    {
        *m_calls << QStringLiteral("start %1 %2").arg(QFileInfo(source).fileName()).arg(second);
        if (windowAppears)
            emit adopted();
        else
            emit notFound();
        return true;
    }
    // Pause, quit and end are recorded as "P", "Q" and "end", and tests compare these with
    // `calls.last()`.
    void togglePause() override { *m_calls << QStringLiteral("P"); }
    void quit() override { *m_calls << QStringLiteral("Q"); }
    void end() override { *m_calls << QStringLiteral("end"); }

private:
    QStringList *m_calls;
};

} // namespace

// The trim dialog on its own: the typing rules of its time fields, their checks, the slider's
// selection, the range buttons, OK and Cancel, and how it drives its player. Conversion errors
// go through the application's one error handler, as in the program.
class TestTrimDialog : public QObject
{
    Q_OBJECT
private:
    // Remade in `init` and destroyed in `cleanup`, so no state passes from one test to the next.
    std::unique_ptr<TtrimFrm> d;
    QStringList messages;
    // Filled by the scripted player of the current test and cleared in `init`.
    QStringList calls;

    // Opens the dialog (not modal: the test types into it) for a job of the given times.
    void open(const QString &total, const QString &start, const QString &length)
    {
        // These are set before `show`; `opensWithTheJobsRange` expects a later showing to reflect
        // new values, so the dialog reads them when shown.
        d->TrimSource = QStringLiteral("/videos/clip.mp4");
        d->TrimTotal = total;
        d->TrimStart = start;
        d->TrimLength = length;
        d->show();
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
    }
    // 1 gives the start field and any other number the end field; `typing` reaches the other one
    // with `3 - which`.
    TTimeEdit *field(int which) { return which == 1 ? d->edit1 : d->edit2; }
    // The fields keep one character selected as the place the next digit goes, so the selection
    // start is reported as the caret when there is one.
    static int caret(const QLineEdit *e) { return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition(); }

    void press(QWidget *w, const QString &key)
    {
        // Names map to special keys; any other string sends its first character, so "3" types the
        // digit 3 and "a" the letter a.
        if (key == "BS")
            QTest::keyClick(w, Qt::Key_Backspace);
        else if (key == "Del")
            QTest::keyClick(w, Qt::Key_Delete);
        else if (key == "Left")
            QTest::keyClick(w, Qt::Key_Left);
        else if (key == "Right")
            QTest::keyClick(w, Qt::Key_Right);
        else if (key == "Home")
            QTest::keyClick(w, Qt::Key_Home);
        else if (key == "CtrlX")
            QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
        else if (key == "CtrlZ")
            QTest::keyClick(w, Qt::Key_Z, Qt::ControlModifier);
        else if (key == "CtrlV")
            QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        else if (key == "Space")
            QTest::keyClick(w, ' ');
        else
            QTest::keyClick(w, key.at(0).toLatin1());
    }

private slots:
    void initTestCase()
    {
        // Set once for the whole run; answering Ok lets the dialog go on as if the user closed the
        // box.
        Messages::SetHandler([this](Messages::Kind, const QString &text, const QString &) {
            messages << text;
            return QMessageBox::Ok;
        });
    }
    void init()
    {
        // An error must be shown by the handler it ends, never reach the application's last
        // resort through Qt's own frames.
        QTest::failOnWarning(QRegularExpression("escaped its handler"));
        messages.clear();
        calls.clear();
        // A new dialog per test means no player and no earlier edits.
        d = std::make_unique<TtrimFrm>();
    }
    void cleanup() { d.reset(); }

    void opensWithTheJobsRange()
    {
        open("00:02:00", "00:00:00", "00:02:00");
        QCOMPARE(d->edit1->text(), QString("00:00:00"));
        // The end field is start plus length.
        QCOMPARE(d->edit2->text(), QString("00:02:00"));
        QCOMPARE(d->Edit3->text(), QString("00:02:00"));
        // The slider counts whole seconds, so a two-minute file gives 120.
        QCOMPARE(d->TrackBar1->maximum(), 120);
        QCOMPARE(d->TrackBar1->selStart(), 0);
        QCOMPARE(d->TrackBar1->selEnd(), 120);
        QCOMPARE(d->TrackBar1->value(), 0);
        QCOMPARE(d->StaticText1->text(), QString("00:00:00"));

        // A later opening for another job shows that job, whatever the last one left.
        d->hide();
        // 5:00 + 1:30 gives an end of 6:30, and the selection runs from 300 to 390 seconds.
        open("00:10:00", "00:05:00", "00:01:30");
        QCOMPARE(d->edit1->text(), QString("00:05:00"));
        QCOMPARE(d->edit2->text(), QString("00:06:30"));
        QCOMPARE(d->Edit3->text(), QString("00:01:30"));
        QCOMPARE(d->TrackBar1->selStart(), 300);
        QCOMPARE(d->TrackBar1->selEnd(), 390);
        QVERIFY(messages.isEmpty());
    }

    void typing_data()
    {
        QTest::addColumn<int>("which");      // 1 the start field, 2 the end field
        QTest::addColumn<QString>("start");  // the job's start and length; its file lasts 00:02:00
        QTest::addColumn<QString>("length");
        QTest::addColumn<int>("at");         // the character selected before typing
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");   // the field afterwards
        QTest::addColumn<QString>("length3"); // the selected length afterwards
        QTest::addColumn<int>("caret");      // the character selected afterwards

        const QString whole = "00:02:00";
        const QString zero = "00:00:00";
        // Digits 3 and 0 go into the tens and units of seconds, and the length becomes 2:00 − 0:30
        // = 1:30.
        QTest::newRow("digits overwrite") << 1 << zero << whole << 6 << "3 0" << "00:00:30" << "00:01:30" << 8;
        // A 7 cannot be tens of minutes, so 0 is written and the selection still moves on to
        // character 4.
        QTest::newRow("7 over tens of minutes gives 0") << 1 << zero << whole << 3 << "7" << zero << whole << 4;
        QTest::newRow("then the minute") << 1 << zero << whole << 3 << "7 1" << "00:01:00" << "00:01:00" << 5;
        // In the end field, 9 as tens of seconds gives 0, then 5 as units gives 00:01:05.
        QTest::newRow("tens of seconds above 5 give 0") << 2 << zero << "00:01:00" << 6 << "9 5" << "00:01:05" << "00:01:05" << 8;
        QTest::newRow("letters and blanks ignored") << 1 << zero << whole << 6 << "a 3 Space x 0" << "00:00:30" << "00:01:30" << 8;
        // Character 2 is a colon, so nothing changes and the selection stays there.
        QTest::newRow("digit over a colon ignored") << 1 << zero << whole << 2 << "5" << zero << whole << 2;
        QTest::newRow("backspace selects the fifth") << 1 << zero << whole << 5 << "BS" << zero << whole << 4;
        QTest::newRow("backspace then a digit") << 1 << zero << whole << 5 << "BS 1" << "00:01:00" << "00:01:00" << 5;
        QTest::newRow("backspace at the start") << 1 << zero << whole << 0 << "BS" << zero << whole << 0;
        // Four Rights from 0 reach character 4 with the colon counted, 1 gives 00:01:00, and Left
        // goes back to 4.
        QTest::newRow("arrows move the selection") << 1 << zero << whole << 0 << "Right Right Right Right 1 Left"
                                                   << "00:01:00" << "00:01:00" << 4;
        // At character 8 there is nothing left to overwrite.
        QTest::newRow("nothing typed past the end") << 1 << zero << whole << 8 << "5" << zero << whole << 8;
        QTest::newRow("delete, cut and undo change nothing") << 1 << zero << whole << 7 << "Del CtrlX CtrlZ" << zero << whole << 7;
        // A 2 at character 3 would make the start 00:20:00, after the end of 00:01:00, so the old
        // text comes back.
        QTest::newRow("start after end taken back") << 1 << zero << "00:01:00" << 3 << "2" << zero << "00:01:00" << 3;
        // A 1 at character 4 gives 00:01:00, equal to the end; this is kept, and the length
        // becomes 00:00:00.
        QTest::newRow("start equal to end kept") << 1 << zero << "00:01:00" << 4 << "1" << "00:01:00" << zero << 5;
        QTest::newRow("end past the file taken back") << 2 << zero << whole << 4 << "3" << whole << whole << 4;
        // With start and end at 1:00 and 2:00, a 0 at character 4 gives an end of 00:00:00, before
        // the start, so it is taken back.
        QTest::newRow("end before start taken back") << 2 << "00:01:00" << "00:01:00" << 4 << "0" << whole << "00:01:00" << 4;
        // Undo after a refused digit must not bring back the refused text.
        QTest::newRow("undo after a taken-back digit") << 2 << zero << whole << 4 << "3 CtrlZ" << whole << whole << 4;
    }
    void typing()
    {
        QFETCH(int, which);
        QFETCH(QString, start);
        QFETCH(QString, length);
        QFETCH(int, at);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QString, length3);
        QFETCH(int, caret);
        // The file lasts two minutes in every row.
        open("00:02:00", start, length);
        TTimeEdit *e = field(which);
        TTimeEdit *other = field(3 - which);
        const QString otherBefore = other->text();
        e->setFocus();
        // One character is selected at `at`, or at 8 the cursor alone sits at the end.
        e->setSelection(at, at < 8 ? 1 : 0);
        for (const QString &key : keys.split(' '))
            press(e, key);
        QCOMPARE(e->text(), text);
        QCOMPARE(d->Edit3->text(), length3);
        QCOMPARE(this->caret(e), caret);
        // Whatever the keys did, at most one character is left selected.
        QVERIFY(e->selectedText().size() <= 1);
        QVERIFY(e->hasFocus());
        // Typing in one field must never rewrite the other.
        QCOMPARE(other->text(), otherBefore);
        // The selection on the slider follows the field's time whenever the field holds it.
        QCOMPARE(which == 1 ? d->TrackBar1->selStart() : d->TrackBar1->selEnd(), ClockTextToSeconds(text));
        QVERIFY(messages.isEmpty());
    }

    void paste_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("length3");
        // Pasting into the start field replaces the whole time, and the length becomes 2:00 − 0:45
        // = 1:15.
        QTest::newRow("a whole time") << "00:00:45" << "00:00:45" << "00:01:15";
        // Blanks and a line break around the time are dropped before it is taken.
        QTest::newRow("a time among blanks") << "  00:00:45\n" << "00:00:45" << "00:01:15";
        QTest::newRow("words") << "about a minute" << "00:00:00" << "00:02:00";
        // Text that is not a full time, or that lies past the file's end, leaves the field and the
        // length as they were.
        QTest::newRow("digits only") << "45" << "00:00:00" << "00:02:00";
        QTest::newRow("past the end") << "00:05:00" << "00:00:00" << "00:02:00";
    }
    void paste()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, text);
        QFETCH(QString, length3);
        open("00:02:00", "00:00:00", "00:02:00");
        QGuiApplication::clipboard()->setText(clipboard);
        d->edit1->setFocus();
        // The tens of minutes are selected, yet a valid paste replaces the whole text.
        d->edit1->setSelection(3, 1);
        press(d->edit1, "CtrlV");
        QCOMPARE(d->edit1->text(), text);
        QCOMPARE(d->Edit3->text(), length3);
    }

    void timeOf24HoursIsAConversionError()
    {
        open("00:02:00", "00:00:00", "00:02:00");
        d->edit1->setFocus();
        d->edit1->setSelection(0, 1);
        // Putting a 3 in the first character of 00:00:00 makes 30 hours.
        press(d->edit1, "3"); // 30 hours
        QCOMPARE(messages, QStringList{"'30:00:00' is not a valid time"});
        // The field keeps its text; the length and the selection stay as they were.
        QCOMPARE(d->edit1->text(), QString("30:00:00"));
        QCOMPARE(d->Edit3->text(), QString("00:02:00"));
        QCOMPARE(d->TrackBar1->selStart(), 0);

        // OK cannot hand such a time to the job: the error again, and the dialog stays.
        messages.clear();
        // A mouse click is used so that OK goes through the button's click handler.
        QTest::mouseClick(d->BitBtn3, Qt::LeftButton);
        QCOMPARE(messages, QStringList{"'30:00:00' is not a valid time"});
        QVERIFY(d->isVisible());
        // The dialog stays open and its result is not Accepted.
        QCOMPARE(d->result(), int(QDialog::Rejected));

        // Set End Point checks the start field too: the same error, and nothing changes.
        messages.clear();
        // The slider is moved so that Set End Point would otherwise set a new end.
        d->TrackBar1->setValue(90);
        QTest::mouseClick(d->endBtn, Qt::LeftButton);
        QCOMPARE(messages, QStringList{"'30:00:00' is not a valid time"});
        QCOMPARE(d->edit1->text(), QString("30:00:00"));
        QCOMPARE(d->TrackBar1->selEnd(), 120);
    }

    void rangeButtons()
    {
        open("00:02:00", "00:00:00", "00:02:00");
        d->TrackBar1->setValue(30);
        // The label shows the slider's second as a clock time.
        QCOMPARE(d->StaticText1->text(), QString("00:00:30"));
        d->startBtn->click();
        d->TrackBar1->setValue(70);
        d->endBtn->click();
        QCOMPARE(d->edit1->text(), QString("00:00:30"));
        QCOMPARE(d->edit2->text(), QString("00:01:10"));
        // The length is the end minus the start: 70 − 30 = 40 s.
        QCOMPARE(d->Edit3->text(), QString("00:00:40"));
        QCOMPARE(d->TrackBar1->selStart(), 30);
        QCOMPARE(d->TrackBar1->selEnd(), 70);

        // Start at or after the end, end at or before the start: nothing happens.
        for (int at : {70, 90}) {
            d->TrackBar1->setValue(at);
            d->startBtn->click();
            QCOMPARE(d->edit1->text(), QString("00:00:30"));
        }
        // Second 30 equals the start and 10 lies before it, so neither may become the end.
        for (int at : {30, 10}) {
            d->TrackBar1->setValue(at);
            d->endBtn->click();
            QCOMPARE(d->edit2->text(), QString("00:01:10"));
        }
        QCOMPARE(d->TrackBar1->selStart(), 30);
        QCOMPARE(d->TrackBar1->selEnd(), 70);

        // Reset selects the whole file again.
        d->resetBtn->click();
        QCOMPARE(d->edit1->text(), QString("00:00:00"));
        QCOMPARE(d->edit2->text(), QString("00:02:00"));
        QCOMPARE(d->Edit3->text(), QString("00:02:00"));
        QCOMPARE(d->TrackBar1->selStart(), 0);
        QCOMPARE(d->TrackBar1->selEnd(), 120);
    }

    void okRefusesAnEmptyRange()
    {
        open("00:02:00", "00:00:00", "00:02:00");
        d->edit1->setFocus();
        d->edit1->setSelection(4, 1);
        // A 2 at character 4 makes the start 00:02:00, equal to the end, which typing allows.
        press(d->edit1, "2"); // start 00:02:00 = end
        QCOMPARE(d->Edit3->text(), QString("00:00:00"));
        d->BitBtn3->click();
        // OK refuses a zero length with this message.
        QCOMPARE(messages, QStringList{"The selected length is 00:00:00. Set an end time later than the start time."});
        QVERIFY(d->isVisible());
        // After the refusal the focus moves to the end field.
        QVERIFY(d->edit2->hasFocus());
    }

    void keyboardOnly()
    {
        open("00:02:00", "00:00:00", "00:02:00");
        // The start field has the focus when the dialog opens.
        QVERIFY(d->edit1->hasFocus());
        // Tab goes through every control in reading order and comes back round.
        const QStringList order{"edit2", "Edit3", "TrackBar1", "resetBtn", "startBtn", "endBtn", "BitBtn3", "BitBtn5", "edit1"};
        for (const QString &name : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), name);
            QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
            QVERIFY(spoken && !spoken->text(QAccessible::Name).isEmpty());
        }
        // Labels name their fields; a tabbed-into field overwrites from its first digit.
        QCOMPARE(d->Label1->buddy(), d->edit1);
        QCOMPARE(d->Label2->buddy(), d->edit2);
        QCOMPARE(d->Label3->buddy(), d->Edit3);
        // Tabbing back round into the start field puts the selection on its first character.
        QCOMPARE(d->edit1->selectionStart(), 0);
        press(d->edit1, "0");
        press(d->edit1, "0");
        // Two digits move the selection on to character 2.
        QCOMPARE(caret(d->edit1), 2);
        // The slider moves by the keys; Enter is OK.
        d->TrackBar1->setFocus();
        // PageUp moves the slider by 10 seconds, from 0 to 10.
        QTest::keyClick(d->TrackBar1, Qt::Key_PageUp);
        QCOMPARE(d->StaticText1->text(), QString("00:00:10"));
        // Return on the slider accepts the dialog.
        QTest::keyClick(d->TrackBar1, Qt::Key_Return);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(!d->isVisible());
    }

    void withoutAPlayerPlayIsOff()
    {
        open("00:02:00", "00:00:00", "00:02:00");
        QVERIFY(d->playBtn->isVisible());
        QVERIFY(!d->playBtn->isEnabled());
        QVERIFY(!d->pauseBtn->isVisible());
        // Called directly, because the disabled button would ignore a click.
        d->playBtnClick(); // nothing to play with: nothing happens
        QVERIFY(!d->TrimTimer().isActive());
        QVERIFY(!d->TrimPlayerWindow());
    }

    void playerFollowsTheTick()
    {
        auto *player = new ScriptedTrimPlayer(&calls);
        d->setPlayer(std::unique_ptr<EmbeddedPlayer>(player));
        // A 5-second file with a selection from second 1 to second 4.
        open("00:00:05", "00:00:01", "00:00:03");
        QVERIFY(d->playBtn->isEnabled());

        d->playBtn->click();
        // The player starts at the slider's second, which is 0 on opening, not at the selection's
        // start.
        QCOMPARE(calls, QStringList{"start clip.mp4 0"});
        QVERIFY(d->TrimPlayerWindow());
        QVERIFY(d->TrimTimer().isActive());
        // One tick per second of playback.
        QCOMPARE(d->TrimTimer().interval(), 1000);
        QVERIFY(d->pauseBtn->isVisible() && d->pauseBtn->isEnabled());
        QVERIFY(!d->playBtn->isVisible());

        // Each tick moves the slider on by one second while the player plays.
        d->TrimTick();
        QCOMPARE(d->TrackBar1->value(), 1);
        QCOMPARE(d->StaticText1->text(), QString("00:00:01"));

        // A seek while playing restarts the player at the slider's second on the next tick.
        d->TrackBar1->setValue(3);
        d->TrimTick();
        QCOMPARE(calls.last(), QString("start clip.mp4 3"));
        QCOMPARE(d->TrimClock(), 3);

        // Marking from the playing slider.
        d->endBtn->click();
        QCOMPARE(d->edit2->text(), QString("00:00:03"));
        QCOMPARE(d->Edit3->text(), QString("00:00:02"));

        // Pause, and resume where it was: the same player goes on.
        d->pauseBtn->click();
        QCOMPARE(calls.last(), QString("P"));
        QVERIFY(!d->TrimTimer().isActive());
        QVERIFY(d->playBtn->isVisible() && d->playBtn->isEnabled());
        d->playBtn->click();
        // Resuming sends "P" again instead of starting anew, so there is still only one start at
        // second 3.
        QCOMPARE(calls.last(), QString("P"));
        QCOMPARE(calls.count(QString("start clip.mp4 3")), 1);

        // Played to the end of the file: Q, and the slider back on the selection's start.
        d->TrimTick();
        d->TrimTick();
        QCOMPARE(d->TrackBar1->value(), 5);
        // The tick after the last second quits the player and puts the slider back on the
        // selection's start.
        d->TrimTick();
        QCOMPARE(calls.last(), QString("Q"));
        QVERIFY(!d->TrimTimer().isActive());
        QVERIFY(!d->TrimPlayerWindow());
        QCOMPARE(d->TrackBar1->value(), 1);
        QCOMPARE(d->StaticText1->text(), QString("00:00:01"));
        QVERIFY(d->playBtn->isVisible() && !d->pauseBtn->isVisible());
    }

    void playerThatDoesNotAppear()
    {
        auto *player = new ScriptedTrimPlayer(&calls);
        player->windowAppears = false;
        d->setPlayer(std::unique_ptr<EmbeddedPlayer>(player));
        open("00:02:00", "00:00:00", "00:02:00");
        d->playBtn->click();
        QCOMPARE(calls, QStringList{"start clip.mp4 0"});
        // A player that reports `notFound` leaves no window and no running timer, and play stays
        // available without any message.
        QVERIFY(!d->TrimPlayerWindow());
        QVERIFY(!d->TrimTimer().isActive());
        QVERIFY(d->playBtn->isVisible() && d->playBtn->isEnabled());
        QVERIFY(messages.isEmpty());
        // The one that started without a window is ended with the dialog.
        d->BitBtn5->click();
        // Cancel sends "end" to the player that started without a window.
        QCOMPARE(calls.last(), QString("end"));
    }

    void leavingEndsThePlayer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "OK" << int(QDialog::Accepted);
        QTest::newRow("Cancel") << "Cancel" << int(QDialog::Rejected);
        QTest::newRow("close button") << "close" << int(QDialog::Rejected);
        QTest::newRow("Escape") << "Escape" << int(QDialog::Rejected);
        // Deactivation does not close the dialog, so -1 skips the result check.
        QTest::newRow("another window") << "deactivate" << -1;
    }
    void leavingEndsThePlayer()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        d->setPlayer(std::make_unique<ScriptedTrimPlayer>(&calls));
        open("00:02:00", "00:00:00", "00:02:00");
        d->playBtn->click();
        QVERIFY(d->TrimTimer().isActive());
        if (how == "OK")
            d->BitBtn3->click();
        else if (how == "Cancel")
            d->BitBtn5->click();
        else if (how == "close")
            d->titleBar()->findChild<QAbstractButton *>("titleCloseBtn")->click();
        else if (how == "Escape")
            QTest::keyClick(d->edit1, Qt::Key_Escape);
        else {
            // The deactivation is sent directly, without another window being shown.
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(d.get(), &deactivate);
        }
        // Every way of leaving ends the player.
        QCOMPARE(calls.last(), QString("end"));
        QVERIFY(!d->TrimTimer().isActive());
        QVERIFY(!d->TrimPlayerWindow());
        // `isHidden` is used because `isVisible` also depends on the dialog, which may be closed
        // by now.
        QVERIFY(!d->playBtn->isHidden() && d->playBtn->isEnabled());
        QVERIFY(d->pauseBtn->isHidden());
        if (result >= 0) {
            QVERIFY(!d->isVisible());
            QCOMPARE(d->result(), result);
        }
    }

    void backFromAnotherApplicationReloads()
    {
        open("00:02:00", "00:00:10", "00:00:20");
        d->TrackBar1->setValue(60);
        d->endBtn->click();
        QCOMPARE(d->edit2->text(), QString("00:01:00"));
        // The state change is emitted by hand, so the activation that follows counts as coming
        // back from another application.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QEvent activate(QEvent::WindowActivate);
        // Coming back reloads the job's times from `TrimStart` and `TrimLength`, dropping the end
        // set at second 60: start 10, end 10 + 20 = 30.
        QApplication::sendEvent(d.get(), &activate);
        QCOMPARE(d->edit1->text(), QString("00:00:10"));
        QCOMPARE(d->edit2->text(), QString("00:00:30"));
        QCOMPARE(d->Edit3->text(), QString("00:00:20"));
        // Our own message box over the dialog is not another application: nothing reloads.
        d->TrackBar1->setValue(60);
        d->endBtn->click();
        QCOMPARE(d->edit2->text(), QString("00:01:00"));
        // No state change comes before this activation, and the end set at second 60 must stay.
        QApplication::sendEvent(d.get(), &activate);
        QCOMPARE(d->edit2->text(), QString("00:01:00"));
    }
};

int main(int argc, char **argv)
{
    // A `TApplication` is used instead of `QTEST_MAIN`'s plain application, so conversion errors
    // reach its error handler as in the program.
    TApplication app(argc, argv);
    TestTrimDialog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trimdialog.moc"
