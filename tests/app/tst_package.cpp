#include "testsupport.h"

#include <QRegularExpression>
#include <QtTest>

extern "C" {
#include <libavformat/version.h>
}

// The Debian package laid out from this build: its metadata, the files it installs where a
// Debian system expects them, and the desktop's records validated by the desktop's own tools.
class TestPackage : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_out;
    QString m_deb;
    QTemporaryDir m_tree; // the package's files, unpacked
    QString m_arch;       // dpkg's name of this machine's architecture

    static QString run(const QString &program, const QStringList &args, int *exitCode = nullptr,
                       const QString &workingDir = QString())
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (!workingDir.isEmpty())
            p.setWorkingDirectory(workingDir);
        p.start(program, args);
        p.waitForFinished(300000);
        if (exitCode)
            *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromUtf8(p.readAll());
    }
    // One field of the control file.
    QString field(const QString &name)
    {
        return run("dpkg-deb", {"--field", m_deb, name}).trimmed();
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("dpkg-deb").isEmpty())
            QSKIP("dpkg-deb is not installed");
        const QString build = QFileInfo(TestSupport::binDir()).path();
        int code = 0;
        const QString out = run("cpack", {"--config", build + "/CPackConfig.cmake", "-G", "DEB", "-B", m_out.path()},
                                &code, build);
        QVERIFY2(code == 0, qPrintable(out));
        // Named for the machine's own architecture, as dpkg names it.
        m_arch = run("dpkg", {"--print-architecture"}).trimmed();
        QVERIFY(!m_arch.isEmpty());
        const QStringList debs = QDir(m_out.path()).entryList({"clipwright_*.deb"});
        QCOMPARE(debs, QStringList{"clipwright_" CLIPWRIGHT_VERSION "_" + m_arch + ".deb"});
        m_deb = m_out.filePath(debs.first());
        run("dpkg-deb", {"-x", m_deb, m_tree.path()}, &code);
        QCOMPARE(code, 0);
    }

    void control()
    {
        QCOMPARE(field("Package"), QString("clipwright"));
        QCOMPARE(field("Version"), QString(CLIPWRIGHT_VERSION));
        QCOMPARE(field("Architecture"), m_arch);
        QCOMPARE(field("Section"), QString("video"));
        QVERIFY(!field("Maintainer").isEmpty());
        QVERIFY(field("Description").contains('\n'));
        // From the binaries (dpkg-shlibdeps), plus the ffmpeg the encoder tool runs and the
        // libavformat it loads by the name the headers it was built with give.
        const QStringList depends = field("Depends").split(QRegularExpression(",\\s*"));
        const QString avformat = "libavformat" + QString::number(LIBAVFORMAT_VERSION_MAJOR);
        for (const QString &wanted : {QString("ffmpeg"), QString("libqt6widgets6"), QString("libmpv2"), QString("libc6"), avformat}) {
            QVERIFY2(std::any_of(depends.begin(), depends.end(),
                                 [&](const QString &d) { return d == wanted || d.startsWith(wanted + " "); }),
                     qPrintable(wanted + " missing from " + depends.join(", ")));
        }
    }

    void files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("executable");
        for (const char *p : {"usr/lib/clipwright/clipwright", "usr/lib/clipwright/convcore", "usr/lib/clipwright/viewcore"})
            QTest::newRow(p) << p << true;
        for (const char *p : {"usr/lib/clipwright/Config/clipwright.ini", "usr/lib/clipwright/Config/config.ini",
                              "usr/lib/clipwright/Clipwright.html", "usr/lib/clipwright/skin/background.png",
                              "usr/share/applications/clipwright.desktop",
                              "usr/share/metainfo/org.example.clipwright.metainfo.xml",
                              "usr/share/man/man1/clipwright.1.gz", "usr/share/doc/clipwright/copyright",
                              "usr/share/doc/clipwright/changelog.gz"})
            QTest::newRow(p) << p << false;
        for (int px : {16, 32, 48, 64, 128, 256}) {
            const QString p = QString("usr/share/icons/hicolor/%1x%1/apps/clipwright.png").arg(px);
            QTest::newRow(qPrintable(p)) << p << false;
        }
    }
    void files()
    {
        QFETCH(QString, path);
        QFETCH(bool, executable);
        const QFileInfo info(m_tree.filePath(path));
        QVERIFY2(info.isFile(), qPrintable(path));
        QCOMPARE(info.isExecutable(), executable);
    }

    // The launcher on PATH leads to the program in its folder, so the program finds its tools.
    void launcher()
    {
        const QFileInfo link(m_tree.filePath("usr/bin/clipwright"));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), m_tree.filePath("usr/lib/clipwright/clipwright"));
        int code = 0;
        QCOMPARE(run(link.filePath(), {"--version"}, &code).trimmed(), QString("clipwright " CLIPWRIGHT_VERSION));
        QCOMPARE(code, 0);
    }

    // Owned by root, with the usual modes; no debugging symbols left in.
    void listing()
    {
        const QStringList lines = run("dpkg-deb", {"-c", m_deb}).split('\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 20);
        for (const QString &line : lines) {
            QVERIFY2(line.section(' ', 1, 1, QString::SectionSkipEmpty) == "root/root", qPrintable(line));
            const QString mode = line.left(10);
            QVERIFY2(mode == "drwxr-xr-x" || mode == "-rw-r--r--" || mode == "-rwxr-xr-x" || mode == "lrwxrwxrwx",
                     qPrintable(line));
        }
        QVERIFY(!run("file", {m_tree.filePath("usr/lib/clipwright/clipwright")}).contains("with debug_info"));
    }

    // The menu entry offers only what the program reads: no playlist type, which the probe
    // refuses by design (a list of other files or addresses is no media file).
    void menuEntryTypes()
    {
        QFile entry(m_tree.filePath("usr/share/applications/clipwright.desktop"));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QString types = QRegularExpression("(?m)^MimeType=(.*)$").match(QString::fromUtf8(entry.readAll())).captured(1);
        QVERIFY(types.contains("video/mp4;"));
        for (const char *playlist : {"mpegurl", "scpls", "dash+xml", "x-ms-asx", "xspf"})
            QVERIFY2(!types.contains(playlist), qPrintable(types));
    }

    void desktopRecordsValidate()
    {
        int code = 0;
        const QString desktop = run("desktop-file-validate", {m_tree.filePath("usr/share/applications/clipwright.desktop")}, &code);
        QVERIFY2(code == 0 && desktop.isEmpty(), qPrintable(desktop));
        const QString metainfo = run("appstreamcli", {"validate", "--no-net", "--pedantic",
                                                     m_tree.filePath("usr/share/metainfo/org.example.clipwright.metainfo.xml")},
                                     &code);
        QVERIFY2(code == 0, qPrintable(metainfo));
        const QString manual = run("man", {"--warnings", "-l", m_tree.filePath("usr/share/man/man1/clipwright.1.gz")}, &code);
        QVERIFY2(code == 0 && manual.contains("clipwright"), qPrintable(manual));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
