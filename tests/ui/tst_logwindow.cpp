#include "ui/logview.h"
#include "ui/logwindow.h"

#include <QClipboard>
#include <QtTest>
#include <QtWidgets/QScrollBar>

class TestLogWindow : public QObject
{
    Q_OBJECT
private slots:
    void append_data()
    {
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QString>("text");
        QTest::newRow("no separator added") << QStringList{"abc", "def"} << "You are welcome!\nabcdef";
        QTest::newRow("CR lines stand alone") << QStringList{"time=1.00 bitrate=\rtime=2.00 bitrate=\r"}
                                              << "You are welcome!\ntime=1.00 bitrate=\ntime=2.00 bitrate=\n";
        QTest::newRow("CR LF is one break") << QStringList{"a\r\nb\n\nc"} << "You are welcome!\na\nb\n\nc";
        QTest::newRow("CR LF split between chunks") << QStringList{"a\r", "\nb"} << "You are welcome!\na\nb";
    }
    void append()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QString, text);
        TlogFrm log;
        for (const QString &c : chunks)
            log.append(c, true);
        QCOMPARE(log.text(), text);
    }

    void followsTheEndOnlyWhenAsked()
    {
        TlogFrm log;
        log.show();
        QScrollBar *bar = log.memo()->verticalScrollBar();
        log.memo()->moveCaretToStart();
        for (int i = 0; i < 100; ++i)
            log.append("probe output\n", false);
        QCOMPARE(log.memo()->caretPosition(), 0);
        QCOMPARE(bar->value(), 0);
        QVERIFY(bar->maximum() > 50);
        log.append("progress\n", true);
        QCOMPARE(log.memo()->caretPosition(), log.text().size());
        QVERIFY(!log.memo()->hasSelection());
        QCOMPARE(bar->value(), bar->maximum());
        // The newest line is the one drawn last in view.
        QCOMPARE(log.memo()->line(bar->value() + bar->pageStep() - 2), QStringLiteral("progress"));
    }

    void selectAndCopy()
    {
        TlogFrm log;
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        log.append(QString::fromUtf8("frame=  1 time=0.04 bitrate=\rétape ✓ done\n"), true);
        TLogView *memo = log.memo();
        memo->selectAll();
        memo->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), log.text());

        // A drag over the start of a line selects what lies under it.
        const QFontMetrics fm = memo->fontMetrics();
        const int y = 4 + fm.lineSpacing() * 2 + fm.lineSpacing() / 2; // the third line
        QTest::mousePress(memo->viewport(), Qt::LeftButton, {}, QPoint(2, y));
        QTest::mouseMove(memo->viewport(), QPoint(4 + fm.horizontalAdvance(QString::fromUtf8("étape")), y));
        QTest::mouseRelease(memo->viewport(), Qt::LeftButton, {}, QPoint(4 + fm.horizontalAdvance(QString::fromUtf8("étape")), y));
        QCOMPARE(memo->selectedText(), QString::fromUtf8("étape"));
        QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("étape"));
    }

    // The end of a long line can be scrolled to, with the mouse or the keys, and stays in view
    // while the encoder's progress comes in and the log follows it down.
    void longLinesCanBeReadToTheirEnd()
    {
        TlogFrm log;
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        const QString command = "convcore kvt -i \"/home/you/Videos/" + QString("a rather long name ").repeated(6)
                                + ".avi\"  -ss  00:00:00  -t  00:00:02  -vcodec  mpeg4 the end";
        log.append(command + "\n", true);
        TLogView *memo = log.memo();
        QScrollBar *h = memo->horizontalScrollBar();
        QVERIFY(h->maximum() + memo->viewport()->width() >= memo->fontMetrics().horizontalAdvance(command));
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Right);
        QVERIFY(h->value() > 0);
        h->setValue(h->maximum());
        for (int i = 0; i < 40; ++i)
            log.append(QStringLiteral("frame=%1 time=%1.00 bitrate=100.0kbits/s\r").arg(i), true);
        QCOMPARE(h->value(), h->maximum());
        QScrollBar *v = memo->verticalScrollBar();
        QVERIFY(v->maximum() > 0);
        QCOMPARE(v->value(), v->maximum());
    }

    void windowShape()
    {
        TlogFrm log;
        QCOMPARE(log.size(), QSize(397, 366));
        QCOMPARE(log.pos(), QPoint(700, 182));
        QVERIFY(!log.isVisible());
        QVERIFY(log.memo()->isReadOnly());
        QCOMPARE(log.memo()->geometry(), QRect(1, 23, 395, 341));
    }

    // Opened where it fits, it stays there; where it would lie partly off the screen (its first
    // place, 700, 182, at 150 % on 1280 x 1024 ends 366 device pixels past the right edge), it
    // comes only as far as needed to lie whole on it, its close button in reach.
    void opensOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("at");   // where it was, from the screen's far corner when negative
        QTest::addColumn<bool>("moves");
        QTest::newRow("where it fits") << QPoint(10, 20) << false;
        QTest::newRow("past the right edge") << QPoint(-200, 20) << true;
        QTest::newRow("past the bottom edge") << QPoint(10, -100) << true;
        QTest::newRow("above and left of the screen") << QPoint(-2000, -2000) << true;
    }
    void opensOnTheScreen()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, moves);
        TlogFrm log;
        const QRect area = log.screen()->availableGeometry();
        QVERIFY2(area.width() >= log.width() && area.height() >= log.height(), "the test screen is too small");
        auto place = [&](int v, int low, int high) { return v >= 0 ? low + v : v > -1000 ? high + v : low + v; };
        const QPoint wanted(place(at.x(), area.left(), area.right() + 1), place(at.y(), area.top(), area.bottom() + 1));
        log.move(wanted);
        log.toggle();
        QVERIFY(log.isVisible());
        QVERIFY2(area.contains(log.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 outside the screen")
                                                                     .arg(log.x()).arg(log.y()).arg(log.width()).arg(log.height())));
        QCOMPARE(log.pos() != wanted, moves);
        // Moved no further than needed: each side it crossed now lies on the screen's edge.
        if (wanted.x() + log.width() > area.right() + 1)
            QCOMPARE(log.frameGeometry().right(), area.right());
        if (wanted.x() < area.left())
            QCOMPARE(log.x(), area.left());
        if (area.top() <= wanted.y() && wanted.y() + log.height() <= area.bottom() + 1)
            QCOMPARE(log.y(), wanted.y());
        log.toggle();
        QVERIFY(!log.isVisible());
    }
};

QTEST_MAIN(TestLogWindow)
#include "tst_logwindow.moc"
