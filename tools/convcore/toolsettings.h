#pragma once

#include <QString>

// What convcore reads from Config/clipwright.ini beside its own executable, section [Tools]:
// the access word every command line must start with, and where ffmpeg lives.
struct ToolSettings
{
    QString toolDir;      // the folder of the running executable
    QString iniPath;
    bool iniFound = false;
    QString accessToken;  // empty when not configured: then no word is accepted
    QString ffmpeg;       // setting FFmpeg; empty means "look on PATH"

    static ToolSettings load();
};

// Reads one key of a private-profile style file: sections and keys compare without regard to
// letter case, values lose surrounding blanks (and one pair of surrounding quotes).
QString readIniValue(const QString &path, const QString &section, const QString &key, bool *found);

// The executables convcore drives: ffmpeg from the setting or PATH, ffprobe beside it.
struct FfmpegTools
{
    QString ffmpeg;
    QString ffprobe;
    QString problem; // why they were not found, empty when both were
    static FfmpegTools locate(const ToolSettings &settings);
};
