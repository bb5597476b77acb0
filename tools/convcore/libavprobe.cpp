#include "libavprobe.h"

#include "childprocess.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
}

#include <QByteArray>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <dlfcn.h>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// ffprobe's own defaults, stated so the bound is ours: the head of the file read to find the
// streams, and the stretch of time looked at. A file cannot make the reading take more.
constexpr const char *kProbeSize = "5000000";       // bytes
constexpr const char *kAnalyzeDuration = "5000000"; // microseconds
// No single allocation a real file needs comes near this (an 8K 16-bit plane is 66 MB); a
// header that claims more is lying.
constexpr size_t kLargestAllocation = size_t(256) << 20;
// The error text kept from the libraries' log: enough for any reason, bounded against a file
// that makes a demuxer complain for every packet.
constexpr qsizetype kComplaintLimit = 16 * 1024;


// The libraries are opened only when a probe needs them: they and their dependencies (over a
// hundred shared libraries, all bound at load) would otherwise add a tenth of a second to every
// start of the tool, conversions included. Each entry keeps the type its header declares, so a
// call through the table is checked like a direct one.
#define LIBAV_FUNCTIONS(X) \
    X(av_color_primaries_name) X(av_color_range_name) X(av_demuxer_iterate) X(av_color_space_name) X(av_color_transfer_name) \
    X(av_dict_free) X(av_dict_get) X(av_dict_set) X(av_display_rotation_get) X(av_get_media_type_string) \
    X(av_get_pix_fmt_name) X(av_gettime_relative) X(av_guess_sample_aspect_ratio) X(av_log_format_line2) \
    X(av_log_set_callback) X(av_log_set_level) X(av_max_alloc) X(av_packet_alloc) X(av_packet_free) X(av_read_frame) \
    X(av_stream_get_side_data) X(av_strerror) \
    X(avcodec_descriptor_get) X(avformat_alloc_context) X(avformat_close_input) X(avformat_find_stream_info) \
    X(avformat_open_input) X(av_codec_iterate) X(avcodec_find_decoder_by_name) X(avcodec_alloc_context3) \
    X(avcodec_open2) X(avcodec_free_context) X(avio_alloc_context) X(avio_context_free) X(av_malloc) X(av_freep) \
    X(av_frame_alloc) X(av_frame_free) X(av_frame_get_side_data) X(av_packet_unref) X(avcodec_find_decoder) \
    X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_send_packet)

struct Libav
{
#define LIBAV_MEMBER(name) decltype(&::name) name = nullptr;
    LIBAV_FUNCTIONS(LIBAV_MEMBER)
#undef LIBAV_MEMBER
};

// libavformat names libavcodec and libavutil as its own dependencies; looking up in its handle
// finds their functions too. The major version in the name is the one the headers describe.
const char *const kLibavformat = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);

const Libav *loadLibav(QString *problem)
{
    static Libav av;
    static QString failure;
    static const bool loaded = [] {
        void *lib = dlopen(kLibavformat, RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            failure = QStringLiteral("ffmpeg's library %1 could not be loaded: %2")
                          .arg(QLatin1String(kLibavformat), QString::fromLocal8Bit(dlerror()));
            return false;
        }
#define LIBAV_BIND(name)                                                                 \
    av.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));                    \
    if (!av.name) {                                                                      \
        failure = QStringLiteral("ffmpeg's library %1 lacks %2")                          \
                      .arg(QLatin1String(kLibavformat), QLatin1String(#name));           \
        return false;                                                                    \
    }
        LIBAV_FUNCTIONS(LIBAV_BIND)
#undef LIBAV_BIND
        return true;
    }();
    if (!loaded)
        *problem = failure;
    return loaded ? &av : nullptr;
}

const Libav *g_av = nullptr;

std::mutex g_logLock;
QByteArray g_complaints;

// The libraries' own messages never reach the console (the program reads every line); their
// errors are kept to tell why a file could not be read.
void keepErrors(void *avcl, int level, const char *fmt, va_list vl)
{
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    int printPrefix = 1;
    g_av->av_log_format_line2(avcl, level, fmt, vl, line, sizeof line, &printPrefix);
    const std::lock_guard<std::mutex> lock(g_logLock);
    if (g_complaints.size() < kComplaintLimit)
        g_complaints.append(line);
}

struct Reading
{
    int fd = -1;
    int64_t position = 0;
    int64_t deadline = 0; // g_av->av_gettime_relative() microseconds
    bool timedOut = false;
    int signal = 0;
};

int interrupted(void *opaque)
{
    auto *r = static_cast<Reading *>(opaque);
    if (const int sig = ProcessPump::pendingSignal()) {
        r->signal = sig;
        return 1;
    }
    if (g_av->av_gettime_relative() > r->deadline) {
        r->timedOut = true;
        return 1;
    }
    return 0;
}

// Demuxers open further files on their own (playlists, references to other files, image
// sequences). A probe reads the one input it was given and opens nothing.
int openNothing(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

// The input, read from its descriptor at our own position.
int readInput(void *opaque, uint8_t *buffer, int size)
{
    auto *r = static_cast<Reading *>(opaque);
    ssize_t n;
    do
        n = pread(r->fd, buffer, size_t(size), off_t(r->position));
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return AVERROR(errno);
    if (n == 0)
        return AVERROR_EOF;
    r->position += n;
    return int(n);
}

int64_t seekInput(void *opaque, int64_t offset, int whence)
{
    auto *r = static_cast<Reading *>(opaque);
    struct stat st;
    if (whence & AVSEEK_SIZE)
        return fstat(r->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: offset += r->position; break;
    case SEEK_END:
        if (fstat(r->fd, &st) != 0)
            return AVERROR(errno);
        offset += st.st_size;
        break;
    default: return AVERROR(EINVAL);
    }
    if (offset < 0)
        return AVERROR(EINVAL);
    return r->position = offset;
}

// The size of the reads from the input: a file protocol's own.
constexpr int kReadSize = 32768;

// Demuxers that read other files or addresses named inside the input (manifests, playlists,
// lists of files), some of them without asking io_open. A file that is one of these is not
// a media file to the program; the rest of ffmpeg's demuxers are allowed.
bool opensWhatItNames(const char *name)
{
    static const char *const kDenied[] = {"concat", "dash", "hls", "imf"};
    for (const char *d : kDenied)
        if (std::strcmp(name, d) == 0)
            return true;
    return false;
}

std::string allowedDemuxers()
{
    std::string list;
    void *it = nullptr;
    while (const AVInputFormat *f = g_av->av_demuxer_iterate(&it)) {
        if (opensWhatItNames(f->name))
            continue;
        if (!list.empty())
            list += ',';
        list += f->name;
    }
    return list;
}

// A backstop for a decoder that loops without reading: the interrupt callback is only asked
// between reads. The reading is given a little longer than its limit to end by itself.
class Watchdog
{
public:
    explicit Watchdog(int limitMs)
        : m_thread([this, limitMs] {
              std::unique_lock<std::mutex> lock(m_lock);
              if (m_done.wait_for(lock, std::chrono::milliseconds(limitMs + 5000), [this] { return m_finished; }))
                  return;
              const QByteArray line = QStringLiteral("Error: the input could not be read within %1 seconds\n")
                                          .arg(limitMs / 1000).toUtf8();
              [[maybe_unused]] const ssize_t n = write(2, line.constData(), size_t(line.size()));
              _exit(1);
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_finished = true;
        }
        m_done.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

// ffprobe states times with six decimals; the facts carry the same figures.
double sixDecimals(double seconds)
{
    return std::round(seconds * 1e6) / 1e6;
}

QString nameOrEmpty(const char *name, bool stated)
{
    return stated && name ? QString::fromLatin1(name) : QString();
}

QString fieldOrderName(AVFieldOrder order)
{
    switch (order) {
    case AV_FIELD_PROGRESSIVE: return QStringLiteral("progressive");
    case AV_FIELD_TT: return QStringLiteral("tt");
    case AV_FIELD_BB: return QStringLiteral("bb");
    case AV_FIELD_TB: return QStringLiteral("tb");
    case AV_FIELD_BT: return QStringLiteral("bt");
    default: return {};
    }
}

// The turn a player applies: the display matrix wins over the old "rotate" tag. Like ffprobe,
// whole degrees, cut towards zero.
bool quarterTurned(const AVStream *st)
{
    double rotation = 0;
    if (const AVDictionaryEntry *tag = g_av->av_dict_get(st->metadata, "rotate", nullptr, AV_DICT_MATCH_CASE))
        rotation = QByteArray(tag->value).toDouble();
    size_t size = 0;
    if (const uint8_t *matrix = g_av->av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
        matrix && size >= 9 * sizeof(int32_t)) {
        const double degrees = g_av->av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
        rotation = std::isfinite(degrees) ? std::trunc(degrees) : 0;
    }
    return isQuarterTurn(rotation);
}

double rate(AVRational r)
{
    return r.den > 0 ? double(r.num) / r.den : 0;
}

MediaFacts::Stream streamFacts(AVFormatContext *ic, AVStream *st, std::optional<double> *longest)
{
    const AVCodecParameters *par = st->codecpar;
    MediaFacts::Stream s;
    s.index = st->index;
    const char *type = g_av->av_get_media_type_string(par->codec_type);
    s.type = QString::fromLatin1(type ? type : "unknown");
    const AVCodecDescriptor *codec = g_av->avcodec_descriptor_get(par->codec_id);
    s.codec = QString::fromLatin1(codec ? codec->name : "unknown");
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        s.storedWidth = par->width;
        s.storedHeight = par->height;
        const AVRational sar = g_av->av_guess_sample_aspect_ratio(ic, st, nullptr);
        if (sar.num > 0 && sar.den > 0 && sar.num < 1000000 && sar.den < 1000000) {
            s.sarNum = sar.num;
            s.sarDen = sar.den;
        }
        s.quarterTurn = quarterTurned(st);
        s.fieldOrder = fieldOrderName(par->field_order);
        s.colorPrimaries = nameOrEmpty(g_av->av_color_primaries_name(par->color_primaries),
                                       par->color_primaries != AVCOL_PRI_UNSPECIFIED);
        s.colorTransfer = nameOrEmpty(g_av->av_color_transfer_name(par->color_trc), par->color_trc != AVCOL_TRC_UNSPECIFIED);
        s.colorSpace = nameOrEmpty(g_av->av_color_space_name(par->color_space), par->color_space != AVCOL_SPC_UNSPECIFIED);
        s.colorRange = nameOrEmpty(g_av->av_color_range_name(par->color_range), par->color_range != AVCOL_RANGE_UNSPECIFIED);
        s.pixelFormat = nameOrEmpty(g_av->av_get_pix_fmt_name(AVPixelFormat(par->format)), par->format != AV_PIX_FMT_NONE);
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        s.sampleRate = par->sample_rate;
        s.channels = par->ch_layout.nb_channels;
    }
    setDisplayedSize(s);
    s.fps = rate(st->avg_frame_rate);
    if (s.fps <= 0)
        s.fps = rate(st->r_frame_rate);
    s.coverPicture = st->disposition & AV_DISPOSITION_ATTACHED_PIC;
    s.defaultTrack = st->disposition & AV_DISPOSITION_DEFAULT;
    s.forced = st->disposition & AV_DISPOSITION_FORCED;
    if (const AVDictionaryEntry *tag = g_av->av_dict_get(st->metadata, "language", nullptr, AV_DICT_MATCH_CASE);
        tag && std::strcmp(tag->value, "und") != 0)
        s.language = QString::fromUtf8(tag->value);
    if (const AVDictionaryEntry *tag = g_av->av_dict_get(st->metadata, "creation_time", nullptr, AV_DICT_MATCH_CASE))
        s.creationTime = QString::fromUtf8(tag->value);
    if (st->duration != AV_NOPTS_VALUE)
        *longest = std::max(longest->value_or(0), sixDecimals(st->duration * av_q2d(st->time_base)));
    return s;
}

// HDR10's mastering display and light level in x265's notation: chromaticities in 0.00002,
// luminance in 0.0001 cd/m2.
QString masteringText(const AVMasteringDisplayMetadata &m)
{
    if (!m.has_primaries || !m.has_luminance)
        return {};
    const auto c = [](AVRational r) { return qRound64(av_q2d(r) * 50000); };
    const auto l = [](AVRational r) { return qRound64(av_q2d(r) * 10000); };
    return QStringLiteral("G(%1,%2)B(%3,%4)R(%5,%6)WP(%7,%8)L(%9,%10)")
        .arg(c(m.display_primaries[1][0])).arg(c(m.display_primaries[1][1]))
        .arg(c(m.display_primaries[2][0])).arg(c(m.display_primaries[2][1]))
        .arg(c(m.display_primaries[0][0])).arg(c(m.display_primaries[0][1]))
        .arg(c(m.white_point[0])).arg(c(m.white_point[1]))
        .arg(l(m.max_luminance)).arg(l(m.min_luminance));
}

QString lightText(const AVContentLightMetadata &l)
{
    return l.MaxCLL || l.MaxFALL ? QStringLiteral("%1,%2").arg(l.MaxCLL).arg(l.MaxFALL) : QString();
}

// A PQ stream's mastering display and light level: as the container states them, or else as
// its first picture does (HEVC and AV1 carry them in the stream), which is decoded for them. At
// most 64 packets are read; a picture that cannot be decoded leaves them unknown. True when a
// packet was read.
bool readHdr10(AVFormatContext *ic, AVStream *st, MediaFacts::Stream &s)
{
    size_t size = 0;
    if (const uint8_t *m = g_av->av_stream_get_side_data(st, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
        m && size >= sizeof(AVMasteringDisplayMetadata))
        s.masteringDisplay = masteringText(*reinterpret_cast<const AVMasteringDisplayMetadata *>(m));
    if (const uint8_t *l = g_av->av_stream_get_side_data(st, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
        l && size >= sizeof(AVContentLightMetadata))
        s.contentLight = lightText(*reinterpret_cast<const AVContentLightMetadata *>(l));
    if (!s.masteringDisplay.isEmpty() || !s.contentLight.isEmpty())
        return false;
    const AVCodec *decoder = g_av->avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext *dec = decoder ? g_av->avcodec_alloc_context3(decoder) : nullptr;
    AVPacket *packet = g_av->av_packet_alloc();
    AVFrame *frame = g_av->av_frame_alloc();
    bool decoded = false, read = false;
    if (dec && packet && frame && g_av->avcodec_parameters_to_context(dec, st->codecpar) >= 0
        && g_av->avcodec_open2(dec, decoder, nullptr) >= 0) {
        for (int n = 0; n < 64 && !decoded && g_av->av_read_frame(ic, packet) >= 0; ++n) {
            read = true;
            if (packet->stream_index == st->index && g_av->avcodec_send_packet(dec, packet) >= 0)
                decoded = g_av->avcodec_receive_frame(dec, frame) >= 0;
            g_av->av_packet_unref(packet);
        }
    }
    if (decoded) {
        if (const AVFrameSideData *m = g_av->av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA))
            s.masteringDisplay = masteringText(*reinterpret_cast<const AVMasteringDisplayMetadata *>(m->data));
        if (const AVFrameSideData *l = g_av->av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL))
            s.contentLight = lightText(*reinterpret_cast<const AVContentLightMetadata *>(l->data));
    }
    g_av->av_frame_free(&frame);
    g_av->av_packet_free(&packet);
    g_av->avcodec_free_context(&dec);
    return read;
}

QString unreadableReason(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    g_av->av_strerror(error, text, sizeof text);
    QByteArray complaints;
    {
        const std::lock_guard<std::mutex> lock(g_logLock);
        complaints = g_complaints;
    }
    QString reason = inputReadingProblem(QString::fromUtf8(complaints) + QLatin1Char('\n') + QString::fromUtf8(text));
    return reason.isEmpty() ? QStringLiteral("the input is not a media file that can be read") : reason;
}

} // namespace

ProbeOutcome probeWithLibav(int inputFd, int timeLimitMs)
{
    ProbeOutcome out;
    g_av = loadLibav(&out.reason);
    if (!g_av)
        return out;
    g_av->av_log_set_level(AV_LOG_ERROR);
    g_av->av_log_set_callback(keepErrors);
    g_av->av_max_alloc(kLargestAllocation);
    {
        // A worker probes file after file: one file's complaints never explain another's failure.
        const std::lock_guard<std::mutex> lock(g_logLock);
        g_complaints.clear();
    }
    const Watchdog watchdog(timeLimitMs);

    Reading reading;
    reading.fd = inputFd;
    reading.deadline = g_av->av_gettime_relative() + int64_t(timeLimitMs) * 1000;

    AVFormatContext *ic = g_av->avformat_alloc_context();
    if (!ic) {
        out.reason = QStringLiteral("the input could not be read: out of memory");
        return out;
    }
    ic->interrupt_callback = {interrupted, &reading};
    ic->opaque = &reading;
    ic->io_open = openNothing;
    auto *readBuffer = static_cast<unsigned char *>(g_av->av_malloc(kReadSize));
    AVIOContext *pb = readBuffer ? g_av->avio_alloc_context(readBuffer, kReadSize, 0, &reading, readInput, nullptr, seekInput)
                                 : nullptr;
    if (!pb) {
        g_av->av_freep(&readBuffer);
        g_av->avformat_close_input(&ic);
        out.reason = QStringLiteral("the input could not be read: out of memory");
        return out;
    }
    // Not freed by the format context: see freeInput below.
    ic->pb = pb;
    ic->flags |= AVFMT_FLAG_CUSTOM_IO;
    auto freeInput = [&] {
        g_av->avformat_close_input(&ic);
        g_av->av_freep(&pb->buffer);
        g_av->avio_context_free(&pb);
    };

    AVDictionary *options = nullptr;
    g_av->av_dict_set(&options, "protocol_whitelist", "file", 0);
    g_av->av_dict_set(&options, "format_whitelist", allowedDemuxers().c_str(), 0);
    g_av->av_dict_set(&options, "probesize", kProbeSize, 0);
    g_av->av_dict_set(&options, "analyzeduration", kAnalyzeDuration, 0);
    // As ffprobe and ffmpeg do: a transport stream's programs all count, not only the first.
    g_av->av_dict_set(&options, "scan_all_pmts", "1", 0);
    int error = g_av->avformat_open_input(&ic, "", nullptr, &options);
    g_av->av_dict_free(&options);
    if (error >= 0)
        error = g_av->avformat_find_stream_info(ic, nullptr);

    if (reading.signal || reading.timedOut || error < 0) {
        out.signal = reading.signal;
        out.timedOut = reading.timedOut;
        if (!out.signal && !out.timedOut)
            out.reason = unreadableReason(error);
        freeInput();
        return out;
    }

    MediaFacts facts;
    facts.formatName = QString::fromLatin1(ic->iformat->name);
    if (ic->duration != AV_NOPTS_VALUE)
        facts.duration = sixDecimals(ic->duration / double(AV_TIME_BASE));
    facts.durationGuessed = ic->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    if (ic->start_time != AV_NOPTS_VALUE)
        facts.start = sixDecimals(ic->start_time / double(AV_TIME_BASE));
    if (ic->bit_rate > 0)
        facts.bitRate = ic->bit_rate;
    std::optional<double> longestStream;
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        facts.streams.append(streamFacts(ic, ic->streams[i], &longestStream));
    if (!facts.duration)
        facts.duration = longestStream;
    const AVDictionaryEntry *tag = nullptr;
    while ((tag = g_av->av_dict_get(ic->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        if (isRecordingTag(QString::fromUtf8(tag->key)))
            facts.tags.insert(QString::fromUtf8(tag->key), QString::fromUtf8(tag->value));
    // A file whose streams hold not a single packet has nothing to play, whatever its header says.
    // (The look for HDR10's metadata reads from the start, so it comes first.)
    bool packetRead = false;
    for (MediaFacts::Stream &s : facts.streams)
        if (s.type == QLatin1String("video") && s.colorTransfer == QLatin1String("smpte2084"))
            packetRead = readHdr10(ic, ic->streams[s.index], s) || packetRead;
    AVPacket *packet = g_av->av_packet_alloc();
    const bool holdsNothing = !packetRead && packet && g_av->av_read_frame(ic, packet) == AVERROR_EOF;
    g_av->av_packet_free(&packet);
    freeInput();
    if (reading.signal || reading.timedOut) {
        out.signal = reading.signal;
        out.timedOut = reading.timedOut;
        return out;
    }

    if (!facts.video() && !facts.audio()) {
        out.reason = QStringLiteral("the input has neither sound nor picture");
        return out;
    }
    if (holdsNothing || (facts.duration && *facts.duration < 0.005)) {
        out.reason = QStringLiteral("the input has no length: it holds no sound or picture to play");
        return out;
    }
    // One picture and no sound (a photo, a drawing) is not a recording, however it is stored.
    if (!facts.audio() && (facts.formatName == QLatin1String("image2") || facts.formatName.endsWith(QLatin1String("_pipe")))) {
        out.reason = QStringLiteral("the input is a still picture: it has no length to convert");
        return out;
    }
    out.facts = std::move(facts);
    return out;
}

QString readableFormats(QString *problem)
{
    g_av = loadLibav(problem);
    return g_av ? QString::fromStdString(allowedDemuxers()) : QString();
}

void prepareLibav()
{
    QString problem;
    g_av = loadLibav(&problem);
    if (!g_av)
        return;
    g_av->av_log_set_level(AV_LOG_QUIET); // a probe sets its own level
    void *it = nullptr;
    g_av->av_codec_iterate(&it); // the first call sets up every codec's static data
    // Each decoder builds its tables when first opened; these are the ones most files need.
    for (const char *name : {"h264", "hevc", "mpeg4", "mpeg2video", "vp9", "aac", "mp3float", "ac3"}) {
        const AVCodec *codec = g_av->avcodec_find_decoder_by_name(name);
        AVCodecContext *context = codec ? g_av->avcodec_alloc_context3(codec) : nullptr;
        if (context)
            g_av->avcodec_open2(context, codec, nullptr);
        g_av->avcodec_free_context(&context);
    }
}

bool isRefusedFormat(const QString &name)
{
    const QStringList names = name.split(QLatin1Char(','));
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString &n) { return opensWhatItNames(n.toLatin1().constData()); });
}
