#include "platform/filemove.h"

#include <QtTest>

#include <sys/stat.h>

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

    // A file keeps its identity when it is moved; another file under its name has another one,
    // also when it is written in the same instant, with the same bytes, into the freed inode
    // (ext4 hands that out again at once: tried until it happens; a file system that numbers
    // its files afresh, or a busy one whose other writers take the inode first, skips that case).
    void identity()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("made.mp4"), moved = dir.filePath("fresh.mp4");
        const auto inodeOf = [](const QString &p) {
            struct stat st;
            return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
        };
        const auto write = [&](const QString &to) {
            QFile f(to);
            return f.open(QIODevice::WriteOnly) && f.write("made") == 4;
        };
        QVERIFY(write(path));
        const QByteArray made = FileIdentity(path);
        QVERIFY(!made.isEmpty());
        QVERIFY(MoveFileNoReplace(path, moved));
        QCOMPARE(FileIdentity(moved), made);
        QVERIFY(FileIdentity(path).isEmpty());
        // A symbolic link to the file is not the file.
        QVERIFY(QFile::link(moved, path));
        QVERIFY(FileIdentity(path).isEmpty());

        bool sameInode = false;
        for (int i = 0; i < 20 && !sameInode; ++i) {
            const QByteArray before = FileIdentity(moved);
            const quint64 inode = inodeOf(moved);
            QVERIFY(QFile::remove(moved));
            QVERIFY(write(moved));
            sameInode = inodeOf(moved) == inode;
            QVERIFY2(FileIdentity(moved) != before, sameInode ? "the same inode" : "another inode");
        }
        if (!sameInode)
            QSKIP("the file system did not give the freed inode out again in 20 tries: a new file in "
                  "an old file's inode was not tried here");
    }
};

QTEST_MAIN(TestFileMove)
#include "tst_filemove.moc"
