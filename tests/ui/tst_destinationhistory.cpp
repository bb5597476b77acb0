#include "ui/destinationhistory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The history file: what is saved loads back as the same list, in the file format load() reads.
class TestDestinationHistory : public QObject
{
    Q_OBJECT

private slots:
    void saveThenLoad_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("sorted, case ignored") << QStringList{"/b/Zed", "/a/movies", "/A/Movies", "/c"}
                                              << QByteArray("/a/movies\r\n/b/Zed\r\n/c\r\n");
        QTest::newRow("non-ASCII") << QStringList{"/données/Été"} << QByteArray("/données/Été\r\n");
        QTest::newRow("empty") << QStringList{} << QByteArray();
        // load() reads a byte order mark at the start as one; a first folder beginning with
        // U+FEFF (the same bytes) needs one before it.
        const QString bom(QChar(0xFEFF));
        QTest::newRow("first folder begins with U+FEFF")
            << QStringList{bom + "/x"} << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF/x\r\n");
        QTest::newRow("a later folder begins with U+FEFF")
            << QStringList{bom + "/b", "/a"} << QByteArray("/a\r\n\xEF\xBB\xBF/b\r\n");
    }
    void saveThenLoad()
    {
        QFETCH(QStringList, folders);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString file = dir.filePath("destination.ini");
        DestinationHistory history;
        for (const QString &f : folders)
            history.add(f);
        QVERIFY(history.save(file));
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), bytes);
        DestinationHistory loaded;
        loaded.load(file);
        QCOMPARE(loaded.entries(), history.entries());
    }
};

QTEST_GUILESS_MAIN(TestDestinationHistory)
#include "tst_destinationhistory.moc"
