#include "ui/logwindow.h"

#include <QtTest>
#include <QtWidgets/QPlainTextEdit>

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
        log.memo()->moveCursor(QTextCursor::Start);
        log.append("probe output\n", false);
        QCOMPARE(log.memo()->textCursor().position(), 0);
        log.append("progress\n", true);
        QCOMPARE(log.memo()->textCursor().position(), log.text().size());
        QVERIFY(!log.memo()->textCursor().hasSelection());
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
