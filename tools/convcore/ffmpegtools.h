#pragma once

#include "toolsettings.h"

#include <QString>

// The executables convcore drives: ffmpeg from the setting FFmpeg of [Tools] or PATH, ffprobe
// beside it.
struct FfmpegTools
{
    QString ffmpeg;
    QString ffprobe;
    QString problem; // why they were not found, empty when both were
    static FfmpegTools locate(const ToolSettings &settings);
};
