/*
 * Qt Test cases that press the main window's Trim, Crop and Effect buttons through a FormFixture
 * and check what the dialogs show and what they store. Before each test, `init` renews and starts
 * the fixture, adds two job rows, gives row 0 a 640 x 480 source and selects it. `cleanup` stops
 * the fixture. Each dialog is opened with `openWith`, whose callback runs inside the dialog's
 * modal loop, so every check on a dialog's widgets happens in that callback. Checks on the stored
 * job come after `openWith` returns. Messages the program would show are gathered in `f.messages`,
 * and most tests run once for each tool name.
 */
#include "formfixture.h"

#include "base/clocktext.h"
#include "edits/cropdialog.h"
#include "edits/selectionslider.h"
#include "edits/effectdialog.h"
#include "edits/trimdialog.h"
#include "widgets/dialogparts.h"
#include "widgets/skintitlebar.h"

#include <QAccessible>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>

// The Trim, Crop and Effect buttons of the main window and the Crop and Effect dialogs: the
// selected-job rule, where each dialog opens, the keyboard, and that a job changes only on OK.
class TestEditDialogs : public QObject
{
    Q_OBJECT
private:
    // Shared by every test; because `init` renews it, each test starts from the same two jobs with
    // row 0 selected, whatever the last test left.
    FormFixture f;

    // Returns the live record of the job list, so reading it after `openWith` returns shows what
    // the dialog stored on closing.
    const TStartRecord &job(int row) { return f.jobs()->record(row); }
    TPictureButton *toolButton(const QString &which)
    {
        // Any name other than "trim" or "crop" maps to the effect button, and `dialogOf` below
        // follows the same rule.
        return which == "trim" ? f.form->trimBtn : which == "crop" ? f.form->CropBtn : f.form->effectBtn;
    }
    TSkinDialog *dialogOf(const QString &which)
    {
        // Returns the dialog object the form holds for the tool, which `placeSizeAndKeyboard`
        // compares with the one that was opened.
        if (which == "trim")
            return f.form->trimFrm();
        if (which == "crop")
            return f.form->cropFrm();
        return f.form->effectFrm();
    }

    // Presses a tool button; `whileOpen` runs inside the dialog's modal loop (see FormFixture).
    bool openWith(const QString &which, const std::function<void(TSkinDialog *)> &whileOpen)
    {
        // Tests read false as "no dialog came up", for instance when the button only showed a
        // message.
        return f.openDialog<TSkinDialog>(toolButton(which), whileOpen);
    }
    // The control that has the focus (a spin box, not the line inside it that takes it for it).
    static QWidget *focused()
    {
        QWidget *w = QApplication::focusWidget();
        // A focused spin box hands the focus to its inner line edit, so stepping up to the parent
        // makes the names match the spin boxes' own object names, such as `Upedit`.
        if (w && qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            w = w->parentWidget();
        return w;
    }
    // What a screen reader announces for a control.
    static QString spokenName(QWidget *w)
    {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        // An empty name comes back when Qt has no accessible interface for the widget, which makes
        // the non-empty check in the tab loop fail.
        return a ? a->text(QAccessible::Name) : QString();
    }
    // With nothing focused this gives an empty name, which matches no entry of a tab-order list.
    static QString focusName() { return focused() ? focused()->objectName() : QString(); }

private slots:
    void init()
    {
        f.renew();
        f.start();
        // Row 0 lasts two minutes and row 1 one minute, so the trim and record checks below can
        // tell the two jobs apart.
        f.addRow("/videos/a.mp4", "/out/a.mp4", "00:02:00");
        f.addRow("/videos/b.mp4", "/out/b.mp4", "00:01:00");
        // Only row 0 gets a picture size, for the crop checks; `cropLargerThanThePicture`
        // overwrites it per row.
        f.jobs()->changeRecord(0, [&](TStartRecord &j) { j.SourceWidth = 640; j.SourceHeight = 480; });
        f.select({0});
    }
    void cleanup() { f.stop(); }

    void selectedJobRule_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("trim") << "trim";
        QTest::newRow("crop") << "crop";
        QTest::newRow("effect") << "effect";
    }
    void selectedJobRule()
    {
        QFETCH(QString, which);
        // With two rows and none selected, the button must open nothing and show exactly one
        // message.
        f.select({});
        QVERIFY(!openWith(which, [](TSkinDialog *) {}));
        QCOMPARE(f.messageTexts(), QStringList{"First select a file in the filelist!"});

        // With only one row, that row is taken and selected.
        f.jobs()->removeRowList({1});
        // The earlier message is cleared so the next check proves this opening added none.
        f.messages.clear();
        QVERIFY(openWith(which, [](TSkinDialog *) {}));
        QVERIFY(f.messages.isEmpty());
        // The single remaining row must now be selected in the form as well as used.
        QCOMPARE(SelectedRows(f.form->selection()), QList<int>{0});
    }

    void placeSizeAndKeyboard_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("tabOrder"); // from the control focused at opening, round
        // Each size is fixed: the test expects the minimum, maximum and actual size all to equal
        // it.
        QTest::newRow("trim") << "trim" << QSize(445, 369) << "Trim"
                              << QStringList{"edit1", "edit2", "Edit3", "TrackBar1", "resetBtn", "playBtn", "startBtn", "endBtn",
                                             "BitBtn3", "BitBtn5", "edit1"};
        QTest::newRow("crop") << "crop" << QSize(351, 274) << "Crop"
                              << QStringList{"zoomCombox", "suiButton1", "Upedit", "leftedit", "rightedit", "downedit",
                                             "suiButton2", "suiButton3", "zoomCombox"};
        QTest::newRow("effect") << "effect" << QSize(413, 176) << "Effect"
                                << QStringList{"TrackBar1", "suiButton4", "okBtn", "suiButton3", "TrackBar1"};
    }
    void placeSizeAndKeyboard()
    {
        QFETCH(QString, which);
        QFETCH(QSize, size);
        QFETCH(QString, caption);
        QFETCH(QStringList, tabOrder);
        TSkinDialog *first = nullptr;
        // Two different form positions prove the dialog is placed again at each opening, while the
        // same object is reused.
        for (const QPoint &at : {QPoint(100, 50), QPoint(301, 160)}) {
            f.form->move(at);
            QVERIFY(openWith(which, [&](TSkinDialog *dialog) {
                QVERIFY(!first || dialog == first); // made once and kept
                first = dialog;
                QCOMPARE(dialog->size(), size);
                QCOMPARE(dialog->minimumSize(), size);
                QCOMPARE(dialog->maximumSize(), size);
                QVERIFY(dialog->isModal());
                QCOMPARE(dialog->windowTitle(), caption);
                // For trim at (100, 50): x = 100 + (795 − 445) / 2 = 275 and y = 50 + 94 = 144;
                // for crop the offset is (795 − 351) / 2 = 222, and integer division drops any
                // half pixel.
                QCOMPARE(dialog->pos(), at + QPoint((795 - size.width()) / 2, 94));
                QCOMPARE(focusName(), tabOrder.first());
                for (const QString &name : tabOrder.mid(1)) {
                    // Tab goes to whatever holds the focus, which for a spin box is its inner line
                    // edit.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    QCOMPARE(focusName(), name);
                    // The control's name is used as the failure text, so a silent control is
                    // reported by name.
                    QVERIFY2(!spokenName(focused()).isEmpty(), qPrintable(name));
                }
                // Every label names the control beside it.
                for (QLabel *label : dialog->findChildren<QLabel *>()) {
                    // Only labels with a buddy are checked; the buddy's accessible name must equal
                    // the label text with every colon removed.
                    if (label->buddy())
                        QCOMPARE(label->buddy()->accessibleName(), label->text().remove(':'));
                }
            }));
        }
        // After both openings the form still holds that same object, so closing does not delete
        // it.
        QCOMPARE(dialogOf(which), first);
    }

    void recordChangesOnlyOnOk_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("ending");
        // Twelve rows, one per tool and ending, named such as "crop, Escape".
        for (const char *which : {"trim", "crop", "effect"}) {
            for (const char *ending : {"OK", "Cancel", "close button", "Escape"})
                QTest::newRow(qPrintable(QString("%1, %2").arg(which, ending))) << which << ending;
        }
    }
    void recordChangesOnlyOnOk()
    {
        QFETCH(QString, which);
        QFETCH(QString, ending);
        QVERIFY(openWith(which, [&](TSkinDialog *dialog) {
            if (which == "trim") {
                auto *trim = static_cast<TtrimFrm *>(dialog);
                // Start is marked at second 30 and end at 70, so an accepted trim stores start
                // 00:00:30 and length 70 − 30 = 40 seconds.
                trim->TrackBar1->setValue(30);
                trim->startBtn->click();
                trim->TrackBar1->setValue(70);
                trim->endBtn->click();
            } else if (which == "crop") {
                auto *crop = static_cast<TCropFrm *>(dialog);
                // Index 2 of the zoom list is the one the record stores as `Zoom16to9`.
                crop->zoomCombox->setCurrentIndex(2);
                crop->Upedit->setFocus();
                // Arrows step crop amounts by 2, so five presses from 0 give the 10 that is
                // expected after OK.
                for (int i = 0; i < 5; ++i)
                    QTest::keyClick(crop->Upedit, Qt::Key_Up);
            } else {
                auto *effect = static_cast<TEffectFrm *>(dialog);
                // One PageUp moves the volume from 100 to 110.
                QTest::keyClick(effect->TrackBar1, Qt::Key_PageUp);
            }
            // Return goes to the focused control; the dialog must take it as OK from there.
            if (ending == "OK")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else if (ending == "Cancel")
                dialog->findChild<QAbstractButton *>(which == "trim" ? "BitBtn5" : "suiButton3")->click();
            else if (ending == "close button")
                dialog->titleBar()->findChild<QAbstractButton *>("titleCloseBtn")->click();
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            // Every ending must close the dialog before the modal loop returns.
            QVERIFY(!dialog->isVisible());
        }));
        const bool ok = ending == "OK";
        // A default-constructed record supplies the start time a job has when no trim was set.
        const TStartRecord untouched;
        QCOMPARE(job(0).StartTime, ok && which == "trim" ? QString("00:00:30") : untouched.StartTime);
        // 00:02:00 is row 0's length from `init`, kept unless the trim was accepted.
        QCOMPARE(job(0).ClipLength, ok && which == "trim" ? QString("00:00:40") : QString("00:02:00"));
        QCOMPARE(job(0).ZoomMode, ok && which == "crop" ? Zoom16to9 : ZoomKeepOriginal);
        // An untouched crop amount is stored as empty text, not "0".
        QCOMPARE(job(0).CropTop.text(), ok && which == "crop" ? QString("10") : QString());
        QCOMPARE(job(0).Volume, ok && which == "effect" ? 110 : 100);
        // None of the twelve endings may show a message.
        QVERIFY(f.messages.isEmpty());
        // The other job is never touched.
        QCOMPARE(job(1).StartTime, untouched.StartTime);
        QCOMPARE(job(1).Volume, 100);
    }

    void cropAmounts()
    {
        // "8" is a valid amount; "abc" is not a number and must open as 0.
        f.jobs()->changeRecord(0, [&](TStartRecord &j) {
            j.CropLeft = "8";
            j.CropRight = "abc";
            j.ZoomMode = Zoom4to3;
        });
        QVERIFY(openWith("crop", [&](TSkinDialog *dialog) {
            auto *crop = static_cast<TCropFrm *>(dialog);
            QCOMPARE(crop->zoomCombox->currentText(), QString("4:3"));
            QCOMPARE(crop->leftedit->value(), 8);
            QCOMPARE(crop->rightedit->value(), 0);
            QCOMPARE(crop->Upedit->value(), 0);
            // Arrows go in twos and stop at 0 and 100; digits cannot be typed.
            crop->downedit->setFocus();
            // Down at 0 stays at 0.
            QTest::keyClick(crop->downedit, Qt::Key_Down);
            QCOMPARE(crop->downedit->value(), 0);
            // Typed digits are refused, so the value stays 0 rather than 64.
            QTest::keyClicks(crop->downedit, "64");
            QCOMPARE(crop->downedit->value(), 0);
            // Sixty presses in steps of 2 would reach 120 from 0, so a value of 100 proves the
            // stop; a following Down then gives 98.
            for (int i = 0; i < 60; ++i)
                QTest::keyClick(crop->downedit, Qt::Key_Up);
            QCOMPARE(crop->downedit->value(), 100);
            QTest::keyClick(crop->downedit, Qt::Key_Down);
            QCOMPARE(crop->downedit->value(), 98);
            // Reset: no crop, Keep Original.
            crop->suiButton1->click();
            // Index 1 is Keep Original.
            QCOMPARE(crop->zoomCombox->currentIndex(), 1);
            for (QSpinBox *s : {crop->Upedit, crop->leftedit, crop->rightedit, crop->downedit})
                QCOMPARE(s->value(), 0);
            crop->Upedit->setValue(10);
            // `suiButton2` is the crop dialog's OK, as in `cropLargerThanThePicture`.
            crop->suiButton2->click();
        }));
        QCOMPARE(job(0).CropTop.text(), QString("10"));
        // Left was 8 before Reset, so its empty text shows that Reset's 0 was stored too.
        QCOMPARE(job(0).CropLeft.text(), QString());
        QCOMPARE(job(0).CropRight.text(), QString());
        QCOMPARE(job(0).CropBottom.text(), QString());
        QCOMPARE(job(0).ZoomMode, ZoomKeepOriginal);
        // Reopened, it shows what was stored.
        QVERIFY(openWith("crop", [&](TSkinDialog *dialog) {
            QCOMPARE(static_cast<TCropFrm *>(dialog)->Upedit->value(), 10);
        }));
    }

    void cropLargerThanThePicture_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("refused");
        // 80 + 80 equals the 160-pixel width and is refused, while 80 + 78 leaves 2 pixels and
        // passes.
        QTest::newRow("wider than the picture") << 160 << 120 << 80 << 80 << 0 << true;
        QTest::newRow("leaves 2 pixels") << 160 << 120 << 80 << 78 << 0 << false;
        // Top and bottom are both set to `top`, so 100 + 100 exceeds the height of 100.
        QTest::newRow("higher than the picture") << 160 << 100 << 0 << 0 << 100 << true;
        // With a 0 x 0 source nothing is refused, even with every side at 100.
        QTest::newRow("no picture to crop") << 0 << 0 << 100 << 100 << 100 << false;
    }
    void cropLargerThanThePicture()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(int, top);
        QFETCH(bool, refused);
        f.jobs()->changeRecord(0, [&](TStartRecord &j) { j.SourceWidth = width; j.SourceHeight = height; });
        QVERIFY(openWith("crop", [&](TSkinDialog *dialog) {
            auto *crop = static_cast<TCropFrm *>(dialog);
            crop->leftedit->setValue(left);
            crop->rightedit->setValue(right);
            crop->Upedit->setValue(top);
            // Bottom takes the same value as top, so the vertical crop is twice `top`.
            crop->downedit->setValue(top);
            crop->suiButton2->click();
            // A refused crop leaves the dialog open, and an accepted one closes it.
            QCOMPARE(dialog->isVisible(), refused);
        }));
        if (refused) {
            // The message carries the source's width and height, e.g. "160 x 120" for the first
            // row.
            QCOMPARE(f.messageTexts(), QStringList{QString("The crop is larger than the picture (%1 x %2 pixels). "
                                                           "Make the crop smaller.").arg(width).arg(height)});
            // A refused crop stores nothing, so the job keeps its empty amounts.
            QCOMPARE(job(0).CropLeft.text(), QString());
            QCOMPARE(job(0).CropTop.text(), QString());
        } else {
            QVERIFY(f.messages.isEmpty());
            QCOMPARE(job(0).CropLeft.text(), QString::number(left));
        }
    }

    void volumeLabel_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("left");
        // The rows and the reset check at 100 expect position + 12 up to 207, position − 5 from
        // 208 to 347, and position − 11 from 348; for example, 250 gives 245.
        QTest::newRow("250") << 250 << 245;
        QTest::newRow("207") << 207 << 219;
        QTest::newRow("208") << 208 << 203;
        QTest::newRow("347") << 347 << 342;
        QTest::newRow("348") << 348 << 337;
        QTest::newRow("0") << 0 << 12;
    }
    void volumeLabel()
    {
        QFETCH(int, position);
        QFETCH(int, left);
        QVERIFY(openWith("effect", [&](TSkinDialog *dialog) {
            auto *effect = static_cast<TEffectFrm *>(dialog);
            // The slider opens on the record's default volume of 100.
            QCOMPARE(effect->TrackBar1->value(), 100);
            // The value label is hidden until the slider is moved.
            QVERIFY(!effect->vsize->isVisible());
            effect->TrackBar1->setValue(position);
            QVERIFY(effect->vsize->isVisible());
            QCOMPARE(effect->vsize->text(), QString::number(position));
            QCOMPARE(effect->vsize->mapTo(dialog, QPoint(0, 0)).x(), left);
            // Leaving the slider hides the value; Reset puts it back at 100.
            effect->suiButton4->setFocus();
            QVERIFY(!effect->vsize->isVisible());
            effect->suiButton4->click();
            QCOMPARE(effect->TrackBar1->value(), 100);
            QCOMPARE(effect->vsize->text(), QString("100"));
            // After Reset the label is placed for 100 (100 + 12 = 112) even though it was hidden
            // by the focus change.
            QCOMPARE(effect->vsize->mapTo(dialog, QPoint(0, 0)).x(), 112);
        }));
    }

    void volumeStaysWithin0To400_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("volume");
        QTest::newRow("End") << "End" << 400;
        QTest::newRow("Home") << "Home" << 0;
        // Keys past either end leave the volume at the bound.
        QTest::newRow("beyond 400") << "End Right PageUp" << 400;
        QTest::newRow("below 0") << "Home Left PageDown" << 0;
    }
    void volumeStaysWithin0To400()
    {
        QFETCH(QString, keys);
        QFETCH(int, volume);
        QVERIFY(openWith("effect", [&](TSkinDialog *dialog) {
            auto *effect = static_cast<TEffectFrm *>(dialog);
            const QMap<QString, Qt::Key> named{{"End", Qt::Key_End}, {"Home", Qt::Key_Home}, {"Right", Qt::Key_Right},
                                               {"Left", Qt::Key_Left}, {"PageUp", Qt::Key_PageUp}, {"PageDown", Qt::Key_PageDown}};
            // Each space-separated name in the row becomes one key press on the slider.
            for (const QString &k : keys.split(' '))
                QTest::keyClick(effect->TrackBar1, named.value(k));
            // A value set from code outside 0 to 400 must be bounded too: 500 for the upper rows,
            // −20 for the lower ones.
            effect->TrackBar1->setValue(volume > 0 ? 500 : -20); // nor through the program
            effect->okBtn->click();
        }));
        // The bounded value is what OK stores.
        QCOMPARE(job(0).Volume, volume);
    }

    // Runs once for each of the three tool names.
    void jobBeingConvertedIsNotOpened_data() { selectedJobRule_data(); }
    void jobBeingConvertedIsNotOpened()
    {
        QFETCH(QString, which);
        // A job in the running state must block every one of the three dialogs.
        f.jobs()->setState(0, JobState::running(40));
        QVERIFY(!openWith(which, [](TSkinDialog *) {}));
        QCOMPARE(f.messageTexts(), QStringList{"This file is being converted now. Change it when its conversion has ended."});
        // A converted or failed job may be changed; the next run converts the failed one with it.
        f.messages.clear();
        // A failed job is allowed again, with no message.
        f.jobs()->setState(0, JobState::failed());
        QVERIFY(openWith(which, [](TSkinDialog *) {}));
        QVERIFY(f.messages.isEmpty());
    }

    void unknownDurationStopsTrim()
    {
        // A duration with no digits cannot be read as a time.
        f.jobs()->changeRecord(0, [&](TStartRecord &j) { j.Duration = "--:--:--"; });
        try {
            // Called directly, the click handler lets the conversion error out to the caller.
            f.form->trimBtnClick();
            QFAIL("the trim dialog opened");
        } catch (const EConvertError &e) {
            QCOMPARE(e.message(), QString("'--' is not a valid integer value"));
        }
        // The trim dialog is either not made yet or left hidden.
        QVERIFY(!f.form->trimFrm() || !f.form->trimFrm()->isVisible());

        // Through the button, the error is shown by the click's own handler.
        f.messages.clear();
        // Through the button, the same text must reach the message handler instead.
        f.form->trimBtn->click();
        QCOMPARE(f.messageTexts(), QStringList{"'--' is not a valid integer value"});
        // The dialog is read here without a null check, so this test expects it to exist after the
        // click.
        QVERIFY(!f.form->trimFrm()->isVisible());
    }
};

// Builds a test application and runs every private slot in turn.
QTEST_MAIN(TestEditDialogs)
#include "tst_editdialogs.moc"
