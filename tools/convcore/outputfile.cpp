#include "outputfile.h"

#include "protocol.h"
#include "platform/filemove.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct KnownType
{
    const char *extension;
    const char *muxer;
    bool video, audio, image, mov;
    const char *imageCodec;
};

const KnownType kTypes[] = {
    {"mp4", "mp4", true, true, false, true, ""},     {"m4v", "mp4", true, true, false, true, ""},
    {"mov", "mov", true, true, false, true, ""},     {"3gp", "3gp", true, true, false, true, ""},
    {"3g2", "3g2", true, true, false, true, ""},     {"m4a", "ipod", false, true, false, true, ""},
    {"avi", "avi", true, true, false, false, ""},    {"wmv", "asf", true, true, false, false, ""},
    {"asf", "asf", true, true, false, false, ""},    {"wma", "asf", false, true, false, false, ""},
    {"mkv", "matroska", true, true, false, false, ""}, {"mka", "matroska", false, true, false, false, ""},
    {"webm", "webm", true, true, false, false, ""},  {"flv", "flv", true, true, false, false, ""},
    {"mpg", "mpeg", true, true, false, false, ""},   {"mpeg", "mpeg", true, true, false, false, ""},
    {"vob", "vob", true, true, false, false, ""},    {"ts", "mpegts", true, true, false, false, ""},
    {"m2ts", "mpegts", true, true, false, false, ""}, {"ogg", "ogg", true, true, false, false, ""},
    {"mp3", "mp3", false, true, false, false, ""},   {"aac", "adts", false, true, false, false, ""},
    {"wav", "wav", false, true, false, false, ""},   {"flac", "flac", false, true, false, false, ""},
    {"bmp", "image2", true, false, true, false, "bmp"}, {"png", "image2", true, false, true, false, "png"},
    {"jpg", "image2", true, false, true, false, "mjpeg"}, {"jpeg", "image2", true, false, true, false, "mjpeg"},
};

QString errnoText(int e)
{
    return QString::fromLocal8Bit(strerror(e));
}

} // namespace

std::optional<OutputFormat> OutputFormat::forPath(const QString &path, const QString &forcedFormat,
                                                  QString *error)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    for (const KnownType &t : kTypes) {
        if (ext != QLatin1String(t.extension))
            continue;
        OutputFormat f{QLatin1String(t.muxer), t.video, t.audio, t.image, t.mov, QLatin1String(t.imageCodec)};
        if (forcedFormat == QLatin1String("image2") && !f.image) {
            *error = QStringLiteral("a single picture (-f image2) needs a .bmp, .png or .jpg name");
            return std::nullopt;
        }
        if (!forcedFormat.isEmpty() && forcedFormat != QLatin1String("image2")) {
            // Only a format of the list above: others (hls, segment, tee ...) write files of
            // their own beside the output or read the output name as more than a name.
            const bool known = std::any_of(std::begin(kTypes), std::end(kTypes), [&](const KnownType &k) {
                return !k.image && forcedFormat == QLatin1String(k.muxer);
            });
            if (!known) {
                *error = QStringLiteral("unknown output format (-f %1)").arg(forcedFormat);
                return std::nullopt;
            }
            f.muxer = forcedFormat;
        }
        return f;
    }
    *error = QStringLiteral("the output name has an unknown file type (\"%1\"); known are mp4, m4v, "
                            "mov, 3gp, m4a, avi, wmv, asf, wma, mkv, mka, webm, flv, mpg, vob, ts, "
                            "ogg, mp3, aac, wav, flac, bmp, png, jpg")
                 .arg(ext.left(10));
    return std::nullopt;
}

OutputFile::~OutputFile()
{
    discard();
}

bool OutputFile::prepare(const QString &path, bool overwrite, const struct stat &input, QString *error)
{
    const QFileInfo info(path);
    m_path = info.absoluteFilePath();
    m_folder = info.absolutePath();
    m_name = QFile::encodeName(info.fileName());
    m_overwrite = overwrite;
    const QByteArray folder = QFile::encodeName(m_folder);

    // Opened for reading so that it can be synced once the file is named; a folder that may be
    // entered but not listed is held by its path alone.
    m_dirFd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0 && errno == EACCES)
        m_dirFd = open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (m_dirFd < 0) {
        const int e = errno;
        if (e == ENOTDIR && stat(folder.constData(), &st) == 0)
            *error = QStringLiteral("the output folder %1 is a file, not a folder").arg(Protocol::quotedPath(m_folder));
        else if (e == ENOTDIR)
            *error = QStringLiteral("the output folder %1 cannot exist: part of its path is a file").arg(Protocol::quotedPath(m_folder));
        else if (e == ENOENT)
            *error = QStringLiteral("the output folder %1 does not exist").arg(Protocol::quotedPath(m_folder));
        else
            *error = QStringLiteral("the output folder %1 cannot be opened: %2").arg(Protocol::quotedPath(m_folder), errnoText(e));
        return false;
    }
    if (fstatat(m_dirFd, m_name.constData(), &st, 0) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *error = QStringLiteral("the output path %1 is a folder").arg(Protocol::quotedPath(m_path));
            return false;
        }
        if (st.st_dev == input.st_dev && st.st_ino == input.st_ino) {
            *error = QStringLiteral("the output file is the input file");
            return false;
        }
        if (!overwrite) {
            *error = QStringLiteral("the output file %1 already exists and was left unchanged (no -y given)")
                         .arg(Protocol::quotedPath(m_path));
            return false;
        }
    }

    m_fd = openat(m_dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No nameless files here: a hidden named one, removed on failure.
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_tempName = QFile::encodeName(QStringLiteral(".%1.convcore-%2-%3.part")
                                               .arg(info.fileName().left(100)).arg(getpid()).arg(attempt));
            m_fd = openat(m_dirFd, m_tempName.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        if (m_fd < 0)
            m_tempName.clear();
    }
    if (m_fd < 0) {
        *error = QStringLiteral("the output folder %1 cannot be written: %2")
                     .arg(Protocol::quotedPath(m_folder), errnoText(errno));
        return false;
    }
    return true;
}

QString OutputFile::ffmpegUrl() const
{
    // ffmpeg opens the same file through its inherited descriptor; "file:" keeps it from
    // reading anything in the name as a protocol.
    return QStringLiteral("file:/proc/self/fd/%1").arg(m_fd);
}

std::vector<int> OutputFile::inheritedFds() const
{
    if (m_fd < 0)
        return {};
    return {m_fd};
}

qint64 OutputFile::size() const
{
    struct stat st;
    return m_fd >= 0 && fstat(m_fd, &st) == 0 ? qint64(st.st_size) : 0;
}

bool OutputFile::reset()
{
    return m_fd >= 0 && ftruncate(m_fd, 0) == 0;
}

bool OutputFile::commit(QString *error)
{
    if (m_fd < 0)
        return *error = QStringLiteral("the output file was not prepared"), false;
    if (fsync(m_fd) != 0) {
        *error = QStringLiteral("the output file could not be saved: %1").arg(errnoText(errno));
        return false;
    }
    // The program learns which file is about to get the name: should this process end before it
    // can say that the work succeeded, the file at the name is known for this job's or not.
    Protocol::say(QStringLiteral("Naming: ") + QString::fromLatin1(FileIdentityOfOpenFile(m_fd)));
    // Linked through its descriptor into the folder held open since prepare().
    const QByteArray source = QByteArray("/proc/self/fd/") + QByteArray::number(m_fd);

    bool placed = false;
    if (!m_overwrite) {
        // link() never replaces: a file that turned up meanwhile stays as it is.
        placed = linkat(AT_FDCWD, source.constData(), m_dirFd, m_name.constData(), AT_SYMLINK_FOLLOW) == 0;
        if (!placed) {
            *error = errno == EEXIST
                ? QStringLiteral("the output file %1 appeared meanwhile and was left unchanged").arg(Protocol::quotedPath(m_path))
                : QStringLiteral("the output file could not be saved: %1").arg(errnoText(errno));
            return false;
        }
    } else {
        QByteArray staging = m_tempName;
        if (m_tempName.isEmpty()) {
            for (int attempt = 0; attempt < 100 && !placed; ++attempt) {
                staging = QFile::encodeName(QStringLiteral(".convcore-%1-%2.new").arg(getpid()).arg(attempt));
                placed = linkat(AT_FDCWD, source.constData(), m_dirFd, staging.constData(), AT_SYMLINK_FOLLOW) == 0;
                if (!placed && errno != EEXIST)
                    break;
            }
            if (!placed) {
                *error = QStringLiteral("the output file could not be saved: %1").arg(errnoText(errno));
                return false;
            }
        }
        // rename() swaps the new file in at once: readers see the old or the new one, whole.
        if (renameat(m_dirFd, staging.constData(), m_dirFd, m_name.constData()) != 0) {
            const int e = errno;
            unlinkat(m_dirFd, staging.constData(), 0);
            *error = QStringLiteral("the output file could not be saved: %1").arg(errnoText(e));
            return false;
        }
        placed = true;
    }
    if (!m_tempName.isEmpty() && !m_overwrite)
        unlinkat(m_dirFd, m_tempName.constData(), 0);
    m_tempName.clear();
    close(m_fd);
    m_fd = -1;
    fsync(m_dirFd); // refused for a folder held by its path alone, which then is not synced
    return placed;
}

void OutputFile::discard()
{
    if (!m_tempName.isEmpty())
        unlinkat(m_dirFd, m_tempName.constData(), 0);
    m_tempName.clear();
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    if (m_dirFd >= 0)
        close(m_dirFd);
    m_dirFd = -1;
}
