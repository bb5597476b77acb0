#include "ui/addfiledialog.h"

#include "base/paths.h"

#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeView>

namespace {

// What the probe reads: ffmpeg's media files, without the playlists and lists of other files
// it refuses (m3u8, mpd, ffconcat).
const char *const kMediaExtensions[] = {
    // video
    "mp4", "m4v", "mov", "qt", "3gp", "3g2", "avi", "divx", "wmv", "asf", "mkv", "webm", "mpg", "mpeg", "mpe",
    "m1v", "m2v", "vob", "ts", "mts", "m2ts", "flv", "f4v", "ogv", "ogm", "dv", "mxf", "nut", "rm", "rmvb",
    "mjpeg", "mjpg", "y4m",
    // audio
    "mp3", "mp2", "m4a", "m4b", "aac", "ac3", "eac3", "dts", "flac", "oga", "ogg", "opus", "wav", "wma", "mka",
    "amr", "awb", "aif", "aiff", "aifc", "au", "caf", "ape", "wv", "mpc", "spx", "tta"};

} // namespace

namespace AddFileDialog {

QStringList NameFilters()
{
    QStringList patterns;
    for (const char *extension : kMediaExtensions)
        patterns << QStringLiteral("*.") + QLatin1String(extension);
    return {QStringLiteral("Video and audio files (%1)").arg(patterns.join(QLatin1Char(' '))),
            QStringLiteral("All Files(*.*) (*)")};
}

void SetUp(QFileDialog &dialog)
{
    dialog.setWindowTitle(QStringLiteral("Open"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(NameFilters());
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setSizeGripEnabled(true);
    // Qt's own dialog (where the desktop offers none) lists the files in columns: the size, type
    // and date take the room their texts need, the name the rest.
    if (auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

QStringList Choose(QWidget *owner, QString *folder)
{
    QFileDialog dialog(owner, QString(), folder->isEmpty() ? Paths().HomeDir : *folder);
    SetUp(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    *folder = dialog.directory().absolutePath();
    return dialog.selectedFiles();
}

} // namespace AddFileDialog
