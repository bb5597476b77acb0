#include "platform/filemove.h"

#include <QtTest>

// Renaming a file in one step, never over whatever holds the new name.
class TestFileMove : public QObject
{
    Q_OBJECT
private slots:
    void moves_data()
    {
        QTest::addColumn<QString>("inTheWay"); // what holds the new name beforehand
        QTest::addColumn<bool>("moved");
        QTest::newRow("a free name") << "" << true;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a dangling link") << "link" << false;
    }
    void moves()
    {
        QFETCH(QString, inTheWay);
        QFETCH(bool, moved);
        QTemporaryDir dir;
        const QString from = dir.filePath("made.mp4"), to = dir.filePath("fresh.mp4");
        QFile f(from);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("made");
        f.close();
        if (inTheWay == "file") {
            QFile other(to);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("the user's");
        } else if (inTheWay == "folder") {
            QVERIFY(QDir().mkdir(to));
        } else if (inTheWay == "link") {
            QVERIFY(QFile::link(dir.filePath("nowhere"), to));
        }
        QString error;
        QCOMPARE(MoveFileNoReplace(from, to, &error), moved);
        QCOMPARE(QFileInfo::exists(from), !moved);
        QCOMPARE(error.isEmpty(), moved);
        if (moved) {
            QFile now(to);
            QVERIFY(now.open(QIODevice::ReadOnly));
            QCOMPARE(now.readAll(), QByteArray("made"));
        } else if (inTheWay == "file") {
            QFile other(to);
            QVERIFY(other.open(QIODevice::ReadOnly));
            QCOMPARE(other.readAll(), QByteArray("the user's"));
        }
    }
};

QTEST_MAIN(TestFileMove)
#include "tst_filemove.moc"
