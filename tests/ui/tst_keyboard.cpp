#include "formfixture.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QSlider>

// The main window without a mouse: the order Tab walks, the keys, Space and Enter on a focused
// button, and the row menu of the file list.
class TestKeyboard : public QObject
{
    Q_OBJECT
private:
    FormFixture m_w;

    TPictureButton *button(const QString &name) { return m_w.form->findChild<TPictureButton *>(name); }
    // The button's clicks are counted instead of acted on.
    std::unique_ptr<QSignalSpy> countClicks(TPictureButton *b)
    {
        QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
        return std::make_unique<QSignalSpy>(b, &QAbstractButton::clicked);
    }
    int addRows(int n)
    {
        for (int i = 0; i < n; ++i)
            m_w.addRow(TestSupport::fixture("audio_only.mp3"), m_w.path(QStringLiteral("out%1.mp4").arg(i)));
        return n;
    }

private slots:
    void init() { m_w.start(); }
    void cleanup() { m_w.stop(); }

    // From start-up the keyboard lands on Add and walks the window as it reads: tool bar, list,
    // list buttons, preview, settings rows, Start, the log button, then minimise and close.
    void tabWalksInReadingOrder()
    {
        TForm1 &f = *m_w.form;
        m_w.addFiles({TestSupport::fixture("audio_only.mp3")}); // Trim, Crop, Effect, Play and Start come alive
        QCOMPARE(m_w.jobs()->rowCount(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.addButton));
        const QStringList expected{"trimBtn",    "CropBtn",     "effectBtn",    "aboutBtn",   "helpBtn",
                                   "listview",   "mUpBtn",      "mDownBtn",     "delBtn",     "clearBtn",
                                   "previewBtn", "snapshotBtn", "shotDirButton", "profileBox", "VQualityBtn",
                                   "AQualityBtn", "settingBtn", "pathdir",      "browseBtn",  "OpenBtn",
                                   "afterDoneBox", "startButton", "logBtn",     "minBtn",     "closeBtn",
                                   "addButton"};
        QStringList walked;
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(walked, expected);
    }

    void separatorsAreNoStops()
    {
        TForm1 &f = *m_w.form;
        for (TPictureButton *s : {f.suiImageButton2, f.suiImageButton3, f.suiImageButton4}) {
            QCOMPARE(s->focusPolicy(), Qt::NoFocus);
            QCOMPARE(QAccessible::queryAccessibleInterface(s)->role(), QAccessible::Separator);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(f.addButton)->role(), QAccessible::Button);
    }

    // The focused button is pressed by Space and by either Enter key, once per press.
    void focusedButtonPressedByKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    }
    void focusedButtonPressedByKey()
    {
        QFETCH(int, key);
        TPictureButton *about = m_w.form->aboutBtn;
        auto clicks = countClicks(about);
        about->setFocus(Qt::TabFocusReason);
        QVERIFY(about->hasFocus());
        QTest::keyClick(about, Qt::Key(key));
        QCOMPARE(clicks->size(), 1);
    }

    // The focus shows: the ring the skin draws changes the button's picture.
    void focusIsVisible()
    {
        TPictureButton *b = m_w.form->browseBtn;
        m_w.form->addButton->setFocus(Qt::TabFocusReason);
        const QImage before = b->grab().toImage();
        b->setFocus(Qt::TabFocusReason);
        const QImage focused = b->grab().toImage();
        QVERIFY(before != focused);
        // A mouse click leaves the focus where it was (a field is not left behind by a click).
        m_w.form->pathdir->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(m_w.form->pathdir->hasFocus());
    }

    // Each key presses its button, and the button's hint names the key.
    void keys_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("focusOn");
        QTest::newRow("add") << "addButton" << QKeySequence(Qt::CTRL | Qt::Key_O) << "listview";
        QTest::newRow("remove") << "delBtn" << QKeySequence(Qt::Key_Delete) << "listview";
        QTest::newRow("move up") << "mUpBtn" << QKeySequence(Qt::CTRL | Qt::Key_Up) << "listview";
        QTest::newRow("move down") << "mDownBtn" << QKeySequence(Qt::CTRL | Qt::Key_Down) << "listview";
        QTest::newRow("start") << "startButton" << QKeySequence(Qt::CTRL | Qt::Key_Return) << "profileBox";
        QTest::newRow("help") << "helpBtn" << QKeySequence(Qt::Key_F1) << "pathdir";
        QTest::newRow("log") << "logBtn" << QKeySequence(Qt::CTRL | Qt::Key_L) << "afterDoneBox";
    }
    void keys()
    {
        QFETCH(QString, buttonName);
        QFETCH(QKeySequence, key);
        QFETCH(QString, focusOn);
        addRows(2);
        TPictureButton *b = button(buttonName);
        QVERIFY(b->toolTip().endsWith(QStringLiteral("(") + key.toString(QKeySequence::NativeText) + QStringLiteral(")")));
        auto clicks = countClicks(b);
        QWidget *focus = m_w.form->findChild<QWidget *>(focusOn);
        focus->setFocus(Qt::TabFocusReason);
        QTest::keySequence(focus, key);
        QTRY_COMPARE(clicks->size(), 1);
    }

    // Delete in a field edits the field; only the list's rows are removed by it.
    void deleteInAFieldEditsTheField()
    {
        addRows(1);
        QLineEdit *field = m_w.form->pathdir;
        field->setText(QStringLiteral("/abc"));
        field->setFocus(Qt::TabFocusReason);
        field->setCursorPosition(0);
        QTest::keyClick(field, Qt::Key_Delete);
        QCOMPARE(field->text(), QStringLiteral("abc"));
        QTest::qWait(200);
        QCOMPARE(m_w.jobs()->rowCount(), 1);

        // In the list, Delete removes the selected row.
        m_w.select({0});
        m_w.form->listview->setFocus(Qt::TabFocusReason);
        QTest::keyClick(m_w.form->listview, Qt::Key_Delete);
        QTRY_COMPARE(m_w.jobs()->rowCount(), 0);
    }

    // The row menu offers exactly what the buttons offer at that moment, and its entries do
    // what the buttons do.
    void rowMenuFollowsTheButtons()
    {
        addRows(2);
        TForm1 &f = *m_w.form;
        QTreeView *list = f.listview;
        const QPoint onRow = list->visualRect(m_w.jobs()->index(1, 0)).center();
        auto menuStates = [&] {
            QStringList states;
            for (QAction *a : f.listMenu->actions())
                states << a->text() + (a->isEnabled() ? "+" : "-");
            return states;
        };
        auto buttonStates = [&] {
            QStringList states;
            const std::pair<const char *, TPictureButton *> pairs[] = {
                {"Trim", f.trimBtn}, {"Crop", f.CropBtn}, {"Effect", f.effectBtn},
                {"Play", f.previewBtn}, {"Remove", f.delBtn}, {"Open output folder", f.OpenBtn}};
            for (const auto &[text, b] : pairs)
                states << QString::fromLatin1(text) + (b->isEnabled() ? "+" : "-");
            return states;
        };

        // A right press, and the menu request the platform makes of it.
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, onRow);
        QContextMenuEvent request(QContextMenuEvent::Mouse, onRow, list->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(list->viewport(), &request);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, onRow);
        QTRY_VERIFY(f.listMenu->isVisible());
        QCOMPARE(menuStates(), buttonStates());
        QVERIFY(!f.listEdit->isVisible());
        QCOMPARE(SelectedRows(f.selection()), QList<int>{1});
        f.listMenu->hide();

        // While the encoder runs, the list buttons are off, and so are their entries.
        f.delBtn->setEnabled(false);
        f.previewBtn->setEnabled(false);
        f.listviewContextMenu(onRow);
        QVERIFY(f.listMenu->isVisible());
        QCOMPARE(menuStates(), buttonStates());
        QVERIFY(menuStates().contains("Remove-"));
        f.listMenu->hide();

        // The menu key opens it over the current row, wherever the pointer is.
        f.UpdateControlStates();
        list->setFocus(Qt::TabFocusReason);
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1));
        QApplication::sendEvent(list, &menuKey);
        QTRY_VERIFY(f.listMenu->isVisible());
        QCOMPARE(list->indexAt(list->viewport()->mapFromGlobal(f.listMenu->pos())).row(), 1);
        const auto remove = f.listMenu->actions().at(4);
        QCOMPARE(remove->text(), QStringLiteral("Remove"));
        f.listMenu->hide();
        remove->trigger();
        QCOMPARE(m_w.jobs()->rowCount(), 1);
    }

    void escapeClosesTheLog()
    {
        m_w.form->logBtn->click();
        QVERIFY(m_w.log->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(m_w.log.get()));
        QTest::keyClick(m_w.log.get(), Qt::Key_Escape);
        QVERIFY(!m_w.log->isVisible());
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
