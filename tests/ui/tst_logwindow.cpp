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

    void windowShape()
    {
        TlogFrm log;
        QCOMPARE(log.size(), QSize(397, 366));
        QCOMPARE(log.pos(), QPoint(700, 182));
        QVERIFY(!log.isVisible());
        QVERIFY(log.memo()->isReadOnly());
        QCOMPARE(log.memo()->geometry(), QRect(1, 23, 395, 341));
    }
};

QTEST_MAIN(TestLogWindow)
#include "tst_logwindow.moc"
