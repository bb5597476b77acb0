/*
 * Builds the preview player's command, the encoder's snapshot command and the snapshot's file
 * path. Each add pairs a piece of display text, with its spacing and quotes, with the arguments
 * themselves, which carry neither; the second is written as plain decimal digits.
 */
#include "preview/previewcommand.h"

#include <QFileInfo>

ToolCommand PreviewCommand(const QString &accessWord, const QString &source, int second, bool trailingBlank)
{
    const QString s = QString::number(second);
    ToolCommand cmd(QStringLiteral("viewcore"), accessWord);
    cmd.add(QStringLiteral("  -ss  ") + s, {QStringLiteral("-ss"), s});
    cmd.add(QStringLiteral(" -x 320 -y 240  "),
            {QStringLiteral("-x"), QStringLiteral("320"), QStringLiteral("-y"), QStringLiteral("240")});
    cmd.add(QLatin1Char('"') + source + QLatin1Char('"'), {source});
    // The blank goes into the text only, with no argument beside it.
    if (trailingBlank)
        cmd.add(QStringLiteral(" "));
    return cmd;
}

ToolCommand SnapshotCommand(const QString &accessWord, const QString &source, int second, const QString &output)
{
    const QString s = QString::number(second);
    ToolCommand cmd(QStringLiteral("convcore"), accessWord);
    cmd.add(QStringLiteral(" -i "), {QStringLiteral("-i")});
    cmd.add(QLatin1Char('"') + source + QLatin1Char('"') + QLatin1Char(' '), {source});
    cmd.add(QStringLiteral("  -f  image2  -t  0.0001 -ss  ") + s,
            {QStringLiteral("-f"), QStringLiteral("image2"), QStringLiteral("-t"), QStringLiteral("0.0001"),
             QStringLiteral("-ss"), s});
    cmd.add(QStringLiteral("   \"") + output + QLatin1Char('"'), {output});
    return cmd;
}

// Folder "/out", source "/media/clip.avi" and second 12 give "/out/clip.avi-12.bmp"; an empty
// folder leaves a bare file name.
QString SnapshotFileName(const QString &folder, const QString &source, int second)
{
    QString dir = folder;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QFileInfo(source).fileName() + QLatin1Char('-') + QString::number(second) + QStringLiteral(".bmp");
}
