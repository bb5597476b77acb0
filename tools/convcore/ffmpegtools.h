#pragma once

#include "toolsettings.h"

#include <QString>

// The executable convcore drives: ffmpeg from the setting FFmpeg of [Tools] or PATH. (A probe
// reads the input itself, with ffmpeg's libraries: no ffprobe is needed.)
struct FfmpegTools
{
    QString ffmpeg;
    QString problem; // why it was not found, empty when it was
    static FfmpegTools locate(const ToolSettings &settings);
};
