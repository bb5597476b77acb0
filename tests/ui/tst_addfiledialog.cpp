/*
 * Checks the Add button's file dialog. NameFilters must give a media filter that lists each video
 * and audio extension and leaves out playlist-like formats, followed by an all-files filter. The
 * second test applies SetUp to Qt's own dialog on a temporary folder and reads its tree view to
 * see which files each filter shows. It also checks that each visible column after the names is at
 * least as wide as its texts need.
 */
#include "ui/addfiledialog.h"

#include <QtTest>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeView>

// The Add button's dialog, as Qt's own file dialog shows it: the media files first, every file
// one choice away, and the columns wide enough to read.
class TestAddFileDialog : public QObject
{
    Q_OBJECT
private:
    // Names of the rows under the view's root, sorted so the comparison does not depend on the
    // order the dialog lists them in.
    static QStringList listed(const QTreeView *view)
    {
        QStringList names;
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            names << model->index(row, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    }

private slots:
    void filters()
    {
        const QStringList filters = AddFileDialog::NameFilters();
        QCOMPARE(filters.size(), 2);
        QCOMPARE(filters.at(1), QString("All Files(*.*) (*)"));
        const QString media = filters.at(0);
        QVERIFY2(media.startsWith("Video and audio files (") && media.endsWith(")"), qPrintable(media));
        // Takes everything after the first '(', drops the closing ')' and splits on spaces, e.g.
        // "Video and audio files (*.mp4 *.mov)" gives *.mp4 and *.mov.
        const QStringList patterns = media.section('(', 1).chopped(1).split(' ');
        for (const char *ext : {"mp4", "m4v", "mov", "3gp", "avi", "wmv", "mkv", "webm", "mpg", "ts", "flv", "ogv",
                                "mp3", "m4a", "aac", "wav", "flac", "ogg", "opus", "wma"})
            QVERIFY2(patterns.contains(QString("*.") + ext), ext);
        // Lists of other files, which the probe refuses.
        for (const char *ext : {"m3u", "m3u8", "mpd", "ffconcat", "pls", "asx", "xspf", "cue"})
            QVERIFY2(!patterns.contains(QString("*.") + ext), ext);
    }

    void showsMediaInColumnsThatFit()
    {
        QTemporaryDir dir;
        const QList<QPair<QString, int>> files{{"clip.mp4", 501234}, {"CAMERA.MOV", 2000}, {"notes.txt", 10}};
        for (const auto &[name, size] : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The contents are filler of the given sizes; only the names and sizes matter.
            f.write(QByteArray(size, 'x'));
        }
        QFileDialog dialog(nullptr, QString(), dir.path());
        // Qt's own dialog is used so that its tree view can be found by the name "treeView".
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        AddFileDialog::SetUp(dialog);
        QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(dialog.selectedNameFilter(), AddFileDialog::NameFilters().first());
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *view = dialog.findChild<QTreeView *>("treeView");
        QVERIFY(view);
        // Media files by their extension in either letter case; other files only under "All Files".
        QTRY_COMPARE(listed(view), (QStringList{"CAMERA.MOV", "clip.mp4"}));
        const QHeaderView *header = view->header();
        const QAbstractItemView *items = view; // the width each column's texts need
        // Column 0, the names, is skipped, and so is any hidden column; QTRY_VERIFY2 retries until
        // the widths meet the test or the wait runs out.
        for (int column = 1; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            QTRY_VERIFY2(header->sectionSize(column) >= items->sizeHintForColumn(column),
                         qPrintable(QString("column %1: %2 px for %3 px of text")
                                        .arg(column).arg(header->sectionSize(column)).arg(items->sizeHintForColumn(column))));
        }
        // Switching to All Files must bring in notes.txt, which the media filter left out.
        dialog.selectNameFilter(AddFileDialog::NameFilters().at(1));
        QTRY_COMPARE(listed(view), (QStringList{"CAMERA.MOV", "clip.mp4", "notes.txt"}));
    }
};

QTEST_MAIN(TestAddFileDialog)
#include "tst_addfiledialog.moc"
