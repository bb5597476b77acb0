#pragma once

#include <QString>

#include <optional>
#include <sys/stat.h>
#include <vector>

// The kind of file an output name asks for, from its extension (or -f).
struct OutputFormat
{
    QString muxer;            // ffmpeg's name, always passed with -f
    bool holdsVideo = true;
    bool holdsAudio = true;
    bool image = false;       // one picture
    bool movFamily = false;   // MP4 and its kin: index at the front for streaming players
    QString imageCodec;

    static std::optional<OutputFormat> forPath(const QString &path, const QString &forcedFormat,
                                               QString *error);
};

// Where ffmpeg writes: a nameless file in the output folder that gets its name only when the
// work succeeded. A failure, or convcore being killed, leaves no partial file behind, and an
// existing file is replaced in one step (and only when -y allows it). The folder is looked up
// by its path once and held open: the file is made and named in that same folder, even when
// the path leads elsewhere by the time a long encode ends.
class OutputFile
{
public:
    OutputFile() = default;
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;
    ~OutputFile();

    // Checks the folder and an existing file, then creates the nameless file.
    bool prepare(const QString &path, bool overwrite, const struct stat &input, QString *error);
    QString ffmpegUrl() const;
    std::vector<int> inheritedFds() const;
    int fd() const { return m_fd; }
    qint64 size() const;
    // Empties the file for a fresh start of the work.
    bool reset();
    bool commit(QString *error);
    void discard();

private:
    QString m_path;
    QString m_folder;
    QByteArray m_name;     // the file's name in the folder
    QByteArray m_tempName; // only when the folder's file system has no nameless files
    bool m_overwrite = false;
    int m_dirFd = -1;
    int m_fd = -1;
};
