#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The Add button's file dialog.
namespace AddFileDialog {

// Its name filters: the video and audio files the program reads first, then every file.
QStringList NameFilters();

// Sets `dialog` up as the Add dialog: several existing files, the filters above, columns wide
// enough for what they show.
void SetUp(QFileDialog &dialog);

// Asks for the files to add, opening in `folder` (the home folder when it is empty); the files
// chosen, and `folder` becomes the folder they were chosen in. Nothing when it is cancelled.
QStringList Choose(QWidget *owner, QString *folder);

} // namespace AddFileDialog
