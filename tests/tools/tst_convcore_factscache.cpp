// What the probe learns of a file when it is added is kept for its conversion, so convcore
// starts ffmpeg once with the right filters and colour tags. What was kept is only a first
// guess: a file changed since, a damaged entry or one that says the wrong thing cost a second
// start, never a wrong output. ffmpeg's starts are counted by a stand-in that logs each start
// and runs the real ffmpeg.

#include "convcoretest.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

using namespace ConvcoreTest;

class TestConvcoreFactsCache : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void firstRunRight_data();
    void firstRunRight();

private:
    QTemporaryDir m_bin; // the counting stand-in, first on PATH
    QString m_realFfmpeg;
};

void TestConvcoreFactsCache::initTestCase()
{
    QVERIFY(m_bin.isValid());
    m_realFfmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QVERIFY(!m_realFfmpeg.isEmpty());
    QFile stub(m_bin.filePath(QStringLiteral("ffmpeg")));
    QVERIFY(stub.open(QIODevice::WriteOnly));
    stub.write(QStringLiteral("#!/bin/sh\n# counting stand-in: logs the start, then runs the real ffmpeg\n"
                              "echo start >> \"$FFMPEG_STARTS\"\nexec '%1' \"$@\"\n")
                   .arg(m_realFfmpeg)
                   .toUtf8());
    stub.close();
    QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestConvcoreFactsCache::firstRunRight_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("before"); // what happens between the probe and the conversion
    QTest::addColumn<int>("starts");
    QTest::addColumn<QString>("primaries"); // of the output

    QTest::newRow("untagged SD, probed when added") << "av_640x480.mp4" << "probe" << 1 << "smpte170m";
    QTest::newRow("HLG, probed when added") << "hdr_hlg_720x480.mp4" << "probe" << 1 << "bt709";
    QTest::newRow("untagged SD, never probed") << "av_640x480.mp4" << "" << 2 << "smpte170m";
    QTest::newRow("HLG, never probed") << "hdr_hlg_720x480.mp4" << "" << 2 << "bt709";
    QTest::newRow("file changed since the probe") << "av_640x480.mp4" << "probe,touch" << 2 << "smpte170m";
    QTest::newRow("damaged entry") << "av_640x480.mp4" << "probe,damage" << 2 << "smpte170m";
    QTest::newRow("entry says HD") << "av_640x480.mp4" << "probe,lie" << 2 << "smpte170m";
    // A number no 64-bit integer holds, where one is read into such an integer.
    QTest::newRow("bit rate beyond 2^63") << "av_640x480.mp4" << "probe,huge" << 2 << "smpte170m";
}

void TestConvcoreFactsCache::firstRunRight()
{
    QFETCH(QString, fixture);
    QFETCH(QString, before);
    QFETCH(int, starts);
    QFETCH(QString, primaries);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(fixture);
    QVERIFY(QFile::copy(TestSupport::fixture(fixture), source));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    const QString entries = cache + QStringLiteral("/clipwright/media-facts");
    const QString startLog = dir.filePath(QStringLiteral("starts.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    env.insert(QStringLiteral("PATH"), m_bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("FFMPEG_STARTS"), startLog);

    const QStringList steps = before.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (steps.contains(QLatin1String("probe"))) {
        const Run probe = runProgram(tool(), {accessWord(), QStringLiteral("-y"), QStringLiteral("-i"), source,
                                              QStringLiteral("-t"), QStringLiteral("0.001"),
                                              dir.filePath(QStringLiteral("inadd.wmv"))},
                                     60000, env);
        QVERIFY2(probe.succeeded(), probe.describe());
        QCOMPARE(QDir(entries).entryList({QStringLiteral("*.json")}).size(), 1);
        QCOMPARE(QFileInfo(entries).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
    const QString entry = steps.contains(QLatin1String("probe"))
        ? entries + QLatin1Char('/') + QDir(entries).entryList({QStringLiteral("*.json")}).value(0)
        : QString();
    if (steps.contains(QLatin1String("touch"))) {
        // A new modification time, as an editor saving the file again would give it.
        const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);
    }
    if (steps.contains(QLatin1String("damage")) || steps.contains(QLatin1String("lie"))
        || steps.contains(QLatin1String("huge"))) {
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        if (steps.contains(QLatin1String("damage"))) {
            bytes.truncate(bytes.size() / 2);
        } else if (steps.contains(QLatin1String("huge"))) {
            static const QRegularExpression bitRate(QStringLiteral("\"bitRate\":[0-9.e+]+"));
            QString text = QString::fromUtf8(bytes);
            QVERIFY(text.contains(bitRate));
            bytes = text.replace(bitRate, QStringLiteral("\"bitRate\":1e19")).toUtf8();
        } else {
            QVERIFY(bytes.contains("\"storedHeight\":480"));
            bytes.replace("\"storedHeight\":480", "\"storedHeight\":1080");
        }
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QFile::remove(startLog);

    const QString output = dir.filePath(QStringLiteral("out.mp4"));
    // The stand-in writes its log beside the output, which the sandbox rightly refuses ffmpeg:
    // the conversion runs without it (the probe above ran in it and still kept its facts).
    env.insert(QStringLiteral("CLIPWRIGHT_SANDBOX"), QStringLiteral("off"));
    const Run run = runProgram(tool(), QStringList{accessWord()} + conversion(source,
        QStringLiteral("-ss 00:00:00 -t 00:00:01 -vcodec libx264 -b 768k -acodec libfaac -ac 2 -ar 44100 -ab 128k "
                       "-s 480*320"), output), 120000, env);
    QVERIFY2(run.succeeded(), run.describe());
    QFile log(startLog);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("start"), starts);
    const QJsonObject video = stream(probe(output), QStringLiteral("video"));
    QCOMPARE(video.value(QStringLiteral("color_primaries")).toString(), primaries);
    QCOMPARE(video.value(QStringLiteral("width")).toInt(), 480);
    QCOMPARE(video.value(QStringLiteral("height")).toInt(), 320);
}

QTEST_GUILESS_MAIN(TestConvcoreFactsCache)
#include "tst_convcore_factscache.moc"
