#include "ffmpegcommand.h"

#include "legacyoptions.h"
#include "mediafacts.h"
#include "outputfile.h"
#include "protocol.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// bwdif, one picture per frame at the source's rate, on the frames that say they hold two
// fields, with the order they say; every other frame passes through untouched (the same
// pictures and times as without it, at no measurable cost). So it is always there: deciding
// needs no look at the input first, a file that states no field order (DV in AVI) is served by
// its frames, and a progressive source comes out exactly as before.
constexpr char kEachFrameDeinterlaced[] = "bwdif=mode=send_frame:parity=auto:deint=interlaced";

QString seconds(double s)
{
    QString t = QString::number(s, 'f', 6);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

// Encoders that take a fixed quantizer; x264 has its own rate control and ignores it.
bool takesQuantizer(const QString &encoder)
{
    return encoder == QLatin1String("mpeg4") || encoder == QLatin1String("libxvid")
        || encoder == QLatin1String("wmv2");
}

// The size, rate and bit rate of the video written, from the request and what is known of the
// input.
VideoOutline outlineOf(const LegacyRequest &r, const MediaFacts *facts)
{
    const MediaFacts::Stream *video = facts ? facts->video() : nullptr;
    VideoOutline v;
    if (r.width) {
        v.width = r.width;
        v.height = r.height;
    } else if (video) {
        v.width = std::max(2, (video->width - r.cropLeft - r.cropRight) & ~1);
        v.height = std::max(2, (video->height - r.cropTop - r.cropBottom) & ~1);
    } else {
        v.width = 1920;
        v.height = 1080;
    }
    // The filter chain gives an odd sum of pads one more pixel.
    const int padW = r.padLeft + r.padRight, padH = r.padTop + r.padBottom;
    v.width += padW + padW % 2;
    v.height += padH + padH % 2;

    double fps = 0;
    if (!r.frameRate.isEmpty()) {
        const QString num = r.frameRate.section(QLatin1Char('/'), 0, 0);
        const QString den = r.frameRate.contains(QLatin1Char('/')) ? r.frameRate.section(QLatin1Char('/'), 1) : QStringLiteral("1");
        fps = den.toDouble() > 0 ? num.toDouble() / den.toDouble() : 0;
    } else if (video) {
        fps = video->fps;
    }
    v.fps = fps > 0 ? fps : 30;

    if (!r.videoBitRate.isEmpty()) {
        const QChar unit = r.videoBitRate.back();
        const double n = (unit.isDigit() ? r.videoBitRate : r.videoBitRate.chopped(1)).toDouble();
        v.kbps = unit == QLatin1Char('m') ? n * 1000 : unit == QLatin1Char('k') ? n : n / 1000;
    }
    return v;
}

bool writesVideo(const OutputFormat &f)
{
    return f.holdsVideo && !f.image;
}

bool isAv1(const QString &encoder)
{
    return encoder == QLatin1String("libsvtav1") || encoder == QLatin1String("libaom-av1");
}

// A video whose pictures are written as 4:2:0 whatever the source's: phones, TVs and browsers
// play nothing else, and x264 would otherwise keep a 4:4:4 source as it is. HEVC keeping HDR
// writes 10 bits.
QString outputPixelFormat(const LegacyRequest &r, const OutputFormat &f, bool hdrKept)
{
    if (!writesVideo(f))
        return {};
    const QString encoder = videoEncoder(r, f);
    if (encoder == QLatin1String("libx265"))
        return hdrKept ? QStringLiteral("yuv420p10le") : QStringLiteral("yuv420p");
    if (f.movFamily || encoder == QLatin1String("libx264") || isAv1(encoder))
        return QStringLiteral("yuv420p");
    return {};
}

bool writesYuv420(const LegacyRequest &r, const OutputFormat &f)
{
    return outputPixelFormat(r, f, false) == QLatin1String("yuv420p");
}

// Subtitles made of text, which an MP4 (as mov_text) or Matroska file can hold; the others are
// pictures (DVD, Blu-ray, DVB) or captions inside the video.
bool isTextSubtitle(const QString &codec)
{
    static const QStringList text{
        QStringLiteral("subrip"), QStringLiteral("srt"), QStringLiteral("ass"), QStringLiteral("ssa"),
        QStringLiteral("mov_text"), QStringLiteral("webvtt"), QStringLiteral("text"), QStringLiteral("microdvd"),
        QStringLiteral("subviewer"), QStringLiteral("subviewer1"), QStringLiteral("sami"), QStringLiteral("jacosub"),
        QStringLiteral("mpl2"), QStringLiteral("pjs"), QStringLiteral("realtext"), QStringLiteral("stl"),
        QStringLiteral("vplayer")};
    return text.contains(codec);
}

bool carriesTextSubtitles(const OutputFormat &f)
{
    return writesVideo(f) && (f.movFamily || f.muxer == QLatin1String("matroska"));
}

// The subtitle track an output keeps: the first text track marked default or forced.
const MediaFacts::Stream *keptSubtitle(const OutputFormat &f, const MediaFacts &facts)
{
    if (!carriesTextSubtitles(f))
        return nullptr;
    for (const MediaFacts::Stream &s : facts.streams)
        if (s.type == QLatin1String("subtitle") && isTextSubtitle(s.codec) && (s.defaultTrack || s.forced))
            return &s;
    return nullptr;
}

// A track's language and date, for the output stream of that kind ("v", "a", "s").
void keepTrackTags(QStringList &metadata, const QString &kind, const MediaFacts::Stream *s)
{
    if (!s)
        return;
    const QString option = QStringLiteral("-metadata:s:%1:0").arg(kind);
    if (!s->language.isEmpty())
        metadata << option << QStringLiteral("language=") + s->language;
    if (!s->creationTime.isEmpty())
        metadata << option << QStringLiteral("creation_time=") + s->creationTime;
}

KeptRecording keptRecording(const OutputFormat &f, const MediaFacts &facts)
{
    // Tags iTunes-style MP4 metadata (and QuickTime's own, for .mov) holds; any other needs
    // QuickTime's key list, which then holds them all.
    static const QStringList plain{QStringLiteral("creation_time"), QStringLiteral("date"), QStringLiteral("location"),
                                   QStringLiteral("title"), QStringLiteral("comment"), QStringLiteral("description")};
    static const QStringList plainInMov{QStringLiteral("make"), QStringLiteral("model")};
    KeptRecording k;
    for (auto it = facts.tags.cbegin(); it != facts.tags.cend(); ++it) {
        k.metadata << QStringLiteral("-metadata") << it.key() + QLatin1Char('=') + *it;
        if (f.movFamily && !plain.contains(it.key()) && !(f.muxer == QLatin1String("mov") && plainInMov.contains(it.key())))
            k.deviceKeys = true;
    }
    keepTrackTags(k.metadata, QStringLiteral("v"), f.holdsVideo ? facts.video() : nullptr);
    keepTrackTags(k.metadata, QStringLiteral("a"), f.holdsAudio ? facts.audio() : nullptr);
    if (const MediaFacts::Stream *s = keptSubtitle(f, facts)) {
        k.subtitle = s->index;
        k.subtitleCodec = f.movFamily ? QStringLiteral("mov_text")
            : s->codec == QLatin1String("ass") || s->codec == QLatin1String("ssa") ? QStringLiteral("ass")
                                                                                   : QStringLiteral("srt");
        k.subtitleDisposition = s->defaultTrack && s->forced ? QStringLiteral("default+forced")
            : s->defaultTrack ? QStringLiteral("default") : QStringLiteral("forced");
        keepTrackTags(k.metadata, QStringLiteral("s"), s);
    }
    return k;
}

} // namespace

QString videoEncoder(const LegacyRequest &r, const OutputFormat &f)
{
    if (!f.movFamily)
        return r.videoCodec;
    // In the phone's own files: x264 is what ffmpeg picks there anyway, and Xvid cannot be told
    // its level, so ffmpeg's own MPEG-4 Part 2 encoder (the same kind of stream) writes it.
    if (r.videoCodec.isEmpty())
        return QStringLiteral("libx264");
    if (r.videoCodec == QLatin1String("libxvid"))
        return QStringLiteral("mpeg4");
    return r.videoCodec;
}

namespace {

bool isHdrTransfer(const QString &transfer)
{
    return transfer == QLatin1String("arib-std-b67") || transfer == QLatin1String("smpte2084");
}

// The picture a bound gives: the input's displayed size less its crop, or before ffmpeg has
// described the input the most common picture, 1920x1080.
FittedSize fittedFor(const LegacyRequest &r, const MediaFacts *facts)
{
    const MediaFacts::Stream *v = facts ? facts->video() : nullptr;
    const int w = (v ? v->width : 1920) - r.cropLeft - r.cropRight;
    const int h = (v ? v->height : 1080) - r.cropTop - r.cropBottom;
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,5}):(\\d{1,5})$"));
    const auto m = shape.match(r.aspect);
    return fitPicture(r.fitLong, r.fitShort, w, h, m.captured(1).toInt(), m.captured(2).toInt());
}

// A rate of at most 60 frames a second for a bound's today's screens: a faster source keeps
// every n-th frame, n the smallest that brings it to 60 or under (120 gives 60, 100 gives 50).
QString cappedFrameRate(const MediaFacts *facts)
{
    const MediaFacts::Stream *v = facts ? facts->video() : nullptr;
    if (!v || v->fps <= 60.5)
        return {};
    const int n = int(std::ceil(v->fps / 60.5));
    return QString::number(v->fps / n, 'f', 3);
}

// x265's own settings: its log kept to errors, and for HDR10 the source's mastering display and
// light level (which ffmpeg's libx265 wrapper of this version does not pass on), so a TV maps it
// as it was graded.
QString x265Params(const EncodeChoices &c, const MediaFacts *facts)
{
    QStringList p{QStringLiteral("log-level=error")};
    const MediaFacts::Stream *v = facts ? facts->video() : nullptr;
    if (c.hdrKept && v && v->colorTransfer == QLatin1String("smpte2084")) {
        p << QStringLiteral("hdr10=1");
        if (!v->masteringDisplay.isEmpty())
            p << QStringLiteral("master-display=") + v->masteringDisplay;
        if (!v->contentLight.isEmpty())
            p << QStringLiteral("max-cll=") + v->contentLight;
    }
    return p.join(QLatin1Char(':'));
}

} // namespace

LegacyRequest decidedRequest(const LegacyRequest &request, const EncodeChoices &c)
{
    LegacyRequest r = request;
    if (r.fits() && c.fitted.width > 0) {
        r.width = c.fitted.width;
        r.height = c.fitted.height;
    }
    if (r.frameRate.isEmpty())
        r.frameRate = c.frameRate;
    if (c.channels)
        r.channels = c.channels;
    return r;
}

EncodeChoices chooseEncoding(const LegacyRequest &request, const OutputFormat &f, const MediaFacts *facts)
{
    EncodeChoices c;
    if (request.fits() && writesVideo(f)) {
        c.fitted = fittedFor(request, facts);
        c.frameRate = request.frameRate.isEmpty() ? cappedFrameRate(facts) : QString();
    }
    const MediaFacts::Stream *audioIn = facts ? facts->audio() : nullptr;
    if (request.surroundKept && audioIn && audioIn->channels == 6)
        c.channels = 6;
    const LegacyRequest r = decidedRequest(request, c);
    if (r.length && !f.image) {
        // A length one second longer reaches beyond a fraction after the last whole second.
        const double start = r.start.value_or(0);
        const bool toTheEnd = !facts
            || (facts->duration && start + *r.length + 1e-6 >= std::floor(*facts->duration + 1e-6));
        c.length = toTheEnd ? *r.length + 1 : *r.length;
    }
    if (writesVideo(f)) {
        const QString encoder = videoEncoder(r, f);
        const VideoOutline outline = outlineOf(r, facts);
        if (encoder == QLatin1String("libx264"))
            c.video = r.fits() ? h264High(outline) : h264ForPhones(outline);
        else if (encoder == QLatin1String("mpeg4"))
            c.video = mpeg4SimpleProfile(outline);
    }
    if (f.holdsVideo) {
        c.repair = facts ? pictureRepair(*facts) : PictureRepair{QString(kEachFrameDeinterlaced), {}};
        // HEVC carries HDR as it is, for the screens that show it: no tone map.
        if (!c.repair.toneMap.isEmpty() && writesVideo(f) && videoEncoder(r, f) == QLatin1String("libx265")) {
            c.repair.toneMap.clear();
            c.hdrKept = true;
        }
        // zimg scales as well as ffmpeg's scaler in about half its time, but it changes no colour
        // system without being told the source's: it is given only what it can size as it is, an
        // HDR picture on its way to the tone map or limited-range 4:2:0 becoming the same. It
        // refuses 4:2:0 of an odd size either way (a crop keeps such a picture even).
        const MediaFacts::Stream *v = facts ? facts->video() : nullptr;
        const auto even = [](int n) { return n % 2 == 0; };
        const bool limited420 = v && v->pixelFormat == QLatin1String("yuv420p") && v->colorRange != QLatin1String("pc")
            && writesYuv420(r, f);
        c.repair.zimgScales = v && (!c.repair.toneMap.isEmpty() || limited420) && v->storedWidth > 0
            && even(v->storedWidth) && even(v->storedHeight) && even(r.width) && even(r.height);
        if (facts && writesVideo(f)) // a picture file's colours are plain RGB
            c.colour = colourWritten(*facts, c.repair);
        if (c.hdrKept) {
            // HDR is BT.2020 whatever else the source leaves unsaid.
            if (c.colour.primaries != QLatin1String("bt2020"))
                c.colour.primaries = QStringLiteral("bt2020");
            if (!c.colour.matrix.startsWith(QLatin1String("bt2020")))
                c.colour.matrix = QStringLiteral("bt2020nc");
        }
        if (writesVideo(f) && videoEncoder(r, f) == QLatin1String("libx265"))
            c.x265Params = x265Params(c, facts);
    }
    if (facts && !f.image) {
        const MediaFacts::Stream *audio = facts->audio();
        c.monoToStereo = f.holdsAudio && audio && audio->channels == 1 && r.channels == 2;
        c.kept = keptRecording(f, *facts);
    }
    return c;
}

namespace {

// Uncompressed pictures carry no mark of their own saying they hold fields: only the file's
// field order can tell.
bool unmarkedFields(const QString &codec)
{
    static const QStringList codecs{QStringLiteral("rawvideo"), QStringLiteral("v210"), QStringLiteral("v210x"),
                                    QStringLiteral("v308"), QStringLiteral("v408"), QStringLiteral("v410"),
                                    QStringLiteral("r210"), QStringLiteral("r10k"), QStringLiteral("yuv4"),
                                    QStringLiteral("ayuv"), QStringLiteral("y41p"), QStringLiteral("012v")};
    return codecs.contains(codec);
}

} // namespace

PictureRepair pictureRepair(const MediaFacts &facts)
{
    PictureRepair repair{QString(kEachFrameDeinterlaced), {}};
    const MediaFacts::Stream *v = facts.video();
    if (!v)
        return repair;
    // Uncompressed fields that the file says are there: deinterlaced all through, the field
    // order taken from the file ("tb" is coded top first but shown bottom first).
    const QString &order = v->fieldOrder;
    repair.fields = !order.isEmpty() && order != QLatin1String("progressive");
    if (unmarkedFields(v->codec) && (order == QLatin1String("tt") || order == QLatin1String("bt")))
        repair.deinterlace = QStringLiteral("bwdif=mode=send_frame:parity=tff:deint=all");
    else if (unmarkedFields(v->codec) && (order == QLatin1String("bb") || order == QLatin1String("tb")))
        repair.deinterlace = QStringLiteral("bwdif=mode=send_frame:parity=bff:deint=all");
    // bwdif refuses a picture with a plane under 3 columns or 4 lines: its colour planes are a
    // half or a quarter of its size, and a turn swaps columns and lines. Such a picture has no
    // fields worth weaving apart.
    if (std::min(v->storedWidth, v->storedHeight) < 16)
        repair.deinterlace.clear();

    // HLG and PQ to BT.709 SDR. Linear light with BT.2408's reference white (203 cd/m2, where
    // HDR cameras put a white wall) as SDR white, so skin and mid-tones keep the level they
    // were graded at; the gamut is brought to BT.709 in linear light. "mobius" is exactly
    // linear up to 85 % of that white (172 cd/m2) and rolls everything above it up to the
    // 1000 cd/m2 HLG peak (also the usual PQ mastering peak, 4.93 x white) off smoothly:
    // reference white lands at 92.6 % of SDR white in linear light (code 227 of 235), 300 cd/m2
    // at 97.5 %, 400 at 98.7 %. A knee at 70 % left a picture graded at reference white
    // visibly duller than its SDR original (white at 85.6 %; on a test pattern the 99th
    // percentile of luma 212 against 219 now and 226 for the original, mean saturation 103
    // against 105 now and 113); "hable" and "reinhard" grey the mid-tones too (mean saturation
    // 75 and 90). No desaturation: it greys highlights that BT.709 can show. Then
    // back to BT.709's transfer, 8-bit 4:2:0, limited range.
    if (isHdrTransfer(v->colorTransfer)
        && (v->colorPrimaries.isEmpty() || v->colorPrimaries == QLatin1String("bt2020"))) {
        const QString matrix = v->colorSpace == QLatin1String("bt2020c") ? v->colorSpace : QStringLiteral("bt2020nc");
        const QString range = v->colorRange == QLatin1String("pc") ? v->colorRange : QStringLiteral("tv");
        repair.toneMap = QStringLiteral("zscale=tin=%1:pin=bt2020:min=%2:rin=%3:t=linear:npl=203:p=bt709,"
                                        "format=gbrpf32le,tonemap=mobius:param=0.85:desat=0:peak=4.926,"
                                        "zscale=t=bt709:m=bt709:r=tv,format=yuv420p")
                             .arg(v->colorTransfer, matrix, range);
    }
    return repair;
}

ColourTags colourWritten(const MediaFacts &facts, const PictureRepair &repair)
{
    ColourTags tags; // BT.709, limited range: HD, and what a tone map writes
    const MediaFacts::Stream *v = facts.video();
    if (!v || !repair.toneMap.isEmpty())
        return tags;

    // Standard definition by its lines (a 1280x536 film frame is HD all the same).
    const bool hd = v->storedHeight >= 720 || v->storedWidth >= 1280;
    if (!hd)
        tags.primaries = tags.transfer = tags.matrix = QStringLiteral("smpte170m");

    // Names ffmpeg's colour options take, as libavutil and ffmpeg's stream line spell them; any
    // other (a reserved value, a newer name) counts as not stated.
    static const QStringList primaries{
        QStringLiteral("bt709"), QStringLiteral("bt470m"), QStringLiteral("bt470bg"), QStringLiteral("smpte170m"),
        QStringLiteral("smpte240m"), QStringLiteral("film"), QStringLiteral("bt2020"), QStringLiteral("smpte428"),
        QStringLiteral("smpte431"), QStringLiteral("smpte432")};
    static const QStringList transfers{
        QStringLiteral("bt709"), QStringLiteral("gamma22"), QStringLiteral("gamma28"), QStringLiteral("smpte170m"),
        QStringLiteral("smpte240m"), QStringLiteral("linear"), QStringLiteral("iec61966-2-1"),
        QStringLiteral("iec61966-2-4"), QStringLiteral("bt1361e"), QStringLiteral("bt2020-10"),
        QStringLiteral("bt2020-12"), QStringLiteral("smpte2084"), QStringLiteral("arib-std-b67")};
    static const QStringList matrices{
        QStringLiteral("bt709"), QStringLiteral("fcc"), QStringLiteral("bt470bg"), QStringLiteral("smpte170m"),
        QStringLiteral("smpte240m"), QStringLiteral("bt2020nc"), QStringLiteral("bt2020c")};
    if (primaries.contains(v->colorPrimaries))
        tags.primaries = v->colorPrimaries;
    // libavutil calls the two old gamma curves after the systems that use them; the option takes
    // their own names.
    if (v->colorTransfer == QLatin1String("bt470m"))
        tags.transfer = QStringLiteral("gamma22");
    else if (v->colorTransfer == QLatin1String("bt470bg"))
        tags.transfer = QStringLiteral("gamma28");
    else if (transfers.contains(v->colorTransfer))
        tags.transfer = v->colorTransfer;
    // RGB pictures become YUV with the BT.601 matrix (ffmpeg's scaler's own), whatever their size.
    const QString &fmt = v->pixelFormat;
    const bool rgb = v->colorSpace == QLatin1String("gbr") || fmt.startsWith(QLatin1String("rgb"))
        || fmt.startsWith(QLatin1String("bgr")) || fmt.startsWith(QLatin1String("gbr"))
        || fmt.startsWith(QLatin1String("argb")) || fmt.startsWith(QLatin1String("abgr"))
        || fmt.startsWith(QLatin1String("0rgb")) || fmt.startsWith(QLatin1String("0bgr"))
        || fmt == QLatin1String("pal8");
    if (rgb)
        tags.matrix = QStringLiteral("smpte170m");
    else if (matrices.contains(v->colorSpace))
        tags.matrix = v->colorSpace;
    // Full-range pictures stay full range unless their format is one of the old "J" ones, which
    // ffmpeg's scaler turns into limited range on the way to yuv420p.
    if (v->colorRange == QLatin1String("pc") && !fmt.startsWith(QLatin1String("yuvj")) && !rgb)
        tags.range = v->colorRange;
    return tags;
}

// zimg's bicubic filter, with the colour samples taken to sit where ffmpeg's scaler takes them
// (see videoFilterChain).
constexpr QLatin1StringView kZimgBicubic("f=bicubic:cin=center:c=center");

QString videoFilterChain(const LegacyRequest &r, bool keepEven, const PictureRepair &repair)
{
    // Fields become whole pictures before anything counts rows. HDR is cropped, scaled and
    // padded as it is (in its own signal, never in linear light, which rings on highlights) and
    // becomes SDR at the size written: a 4K picture costs the tone map no more than the small
    // one it becomes. The scaler gives it colour at every pixel (4:4:4), so the tone map sees
    // colour as sharp as it was: the same picture as mapping at the full size first (SSIM 0.985
    // and more on a test pattern, the same saturation).
    QStringList chain;
    // Fields made smaller sideways first are as good as whole pictures made smaller (each line
    // is scaled on its own, so lines of different fields never mix), and the deinterlacer then
    // has a quarter of 1080i's pixels to go over for a 480-wide picture, the most costly step.
    // A crop counts pixels of the source's own width, so then the fields are woven first.
    if (repair.fields && repair.zimgScales && !repair.deinterlace.isEmpty() && r.width > 0 && !r.hasCrop())
        chain << QStringLiteral("zscale=w='min(iw,%1)':h=ih:%2").arg(r.width).arg(kZimgBicubic);
    if (!repair.deinterlace.isEmpty())
        chain << repair.deinterlace;
    const auto addScale = [&](const QString &scale) {
        chain << scale;
        if (!repair.toneMap.isEmpty())
            chain << QStringLiteral("format=yuv444p10le");
    };
    // Crop amounts count displayed pixels. "sar" is the shape of the input's pixels, exactly 1
    // when they are square, which leaves every number below as it would be without it.
    const int cropW = r.cropLeft + r.cropRight, cropH = r.cropTop + r.cropBottom;
    if (!r.width) {
        // No size to scale to: non-square pixels are first widened or narrowed to the displayed
        // width (height kept), so the crop cuts displayed pixels. Then an odd picture loses its
        // last column or row rather than being resampled by one pixel.
        // The displayed width is rounded to even for an encoder, as the input's description
        // gives it; square pixels keep theirs.
        addScale(keepEven ? QStringLiteral("scale=w='if(eq(sar,1),iw,trunc(iw*sar/2+0.5)*2)':h=ih")
                          : QStringLiteral("scale=w=trunc(iw*sar+0.5):h=ih"));
        if (r.hasCrop() || keepEven) {
            const QString w = keepEven ? QStringLiteral("trunc((iw-%1)/2)*2").arg(cropW) : QStringLiteral("iw-%1").arg(cropW);
            const QString h = keepEven ? QStringLiteral("trunc((ih-%1)/2)*2").arg(cropH) : QStringLiteral("ih-%1").arg(cropH);
            chain << QStringLiteral("crop=w=%1:h=%2:x=%3:y=%4").arg(w, h).arg(r.cropLeft).arg(r.cropTop);
        }
    } else {
        // The size asked for was worked out from the displayed shape, so scaling to it gives
        // square pixels; the crop before it works on stored pixels, the sideways amounts
        // divided by their shape (the small addition keeps a whole result whole).
        if (r.hasCrop())
            chain << QStringLiteral("crop=w=iw-%1/sar:h=ih-%2:x=trunc(%3/sar+0.001):y=%4")
                         .arg(cropW).arg(cropH).arg(r.cropLeft).arg(r.cropTop);
        if (repair.zimgScales) {
            // zimg's bicubic filter widens with the factor as it should, in about half the time
            // of ffmpeg's scaler from 1080p to 480x270 (which takes ~1.7 ms a frame just to read
            // a 1080p picture, whatever its filter). Colour samples are taken to sit where
            // ffmpeg's scaler takes them to sit, between the pixels: the picture is as before, and
            // zimg's own reading of the source's siting cost 0.2-0.9 s more on 20 s of 1080p.
            addScale(QStringLiteral("zscale=w=%1:h=%2:%3").arg(r.width).arg(r.height).arg(kZimgBicubic));
        } else {
            // A picture four times the size asked for or more is first halved by averaging each
            // 2x2 block, and the scaler's bicubic filter does the rest: its taps grow with the
            // factor, so scaling 1080p to 480x270 in one step cost more than decoding it. A
            // picture under that size passes the step untouched. An HDR picture, 10-bit, is scaled
            // in one step: the averaging's high-depth path cost more than it saved.
            if (repair.toneMap.isEmpty() && r.height > 0) {
                const QString halve = QStringLiteral("gte(iw,%1)*gte(ih,%2)").arg(4 * r.width).arg(4 * r.height);
                chain << QStringLiteral("scale=w='if(%1,trunc(iw/2),iw)':h='if(%1,trunc(ih/2),ih)':flags=area").arg(halve);
            }
            addScale(QStringLiteral("scale=w=%1:h=%2").arg(r.width).arg(r.height));
        }
    }
    if (r.padTop || r.padBottom || r.padLeft || r.padRight) {
        // The inner picture is even by now, so an odd sum of pads is what would make the frame
        // odd: the right or bottom pad takes the extra pixel.
        int right = r.padRight, bottom = r.padBottom;
        if (keepEven && (r.padLeft + right) % 2)
            ++right;
        if (keepEven && (r.padTop + bottom) % 2)
            ++bottom;
        chain << QStringLiteral("pad=w=iw+%1:h=ih+%2:x=%3:y=%4:color=black")
                     .arg(r.padLeft + right).arg(r.padTop + bottom).arg(r.padLeft).arg(r.padTop);
    }
    if (!repair.toneMap.isEmpty())
        chain << repair.toneMap;
    chain << QStringLiteral("setsar=1");
    return chain.join(QLatin1Char(','));
}

// Pictures up to standard definition's size (720x576) are small.
constexpr int kSmallPicture = 720 * 576;

// The speed settings of the encoders for today's screens (a bound): the fastest that stay
// within 0.005 SSIM of the slow ones at the same bit rate (bench/convcore-screens.sh, 3 s of full
// HD at the Normal rate). x265 "ultrafast": 0.9966 against 0.9997 for "slow", in a fifth of its
// time ("veryfast" 0.9983 at 1.7 times ultrafast's). SVT-AV1 preset 10 in the profile's constant
// rate: 0.9891 against 0.9913 for preset 4, in half its time (preset 12 scored 0.984 at variable
// rate). x264 "superfast": 0.9958 against 0.9970 for "slow" in a third of its time; "ultrafast"
// (0.9937) drops CABAC and the deblocking filter and overshot the rate by 11 %.
QStringList encoderSpeed(const LegacyRequest &r, const QString &encoder)
{
    if (encoder == QLatin1String("libx265"))
        return {QStringLiteral("-preset"), QStringLiteral("ultrafast")};
    // SVT-AV1 at a bit rate: constant rate with forward prediction only. Its variable rate
    // spent 30 % over the rate on 2 s clips and still 10 % over on 8 s; this keeps within 3 %,
    // and at the same real rate scores the same SSIM (0.9885 against 0.9888 at 3.9 Mb/s on
    // grainy full HD).
    if (encoder == QLatin1String("libsvtav1") && !r.videoBitRate.isEmpty())
        return {QStringLiteral("-preset"), QStringLiteral("10"), QStringLiteral("-svtav1-params"),
                QStringLiteral("rc=2:pred-struct=1")};
    if (encoder == QLatin1String("libsvtav1"))
        return {QStringLiteral("-preset"), QStringLiteral("10")};
    if (encoder == QLatin1String("libaom-av1"))
        return {QStringLiteral("-cpu-used"), QStringLiteral("8"), QStringLiteral("-row-mt"), QStringLiteral("1")};
    if (encoder == QLatin1String("libx264") && r.fits())
        return {QStringLiteral("-preset"), QStringLiteral("superfast")};
    return {};
}

QStringList ffmpegArguments(const LegacyRequest &request, const OutputFormat &f, const EncodeChoices &choices,
                            const QString &inputUrl, const QString &inputFormats, const QString &outputUrl)
{
    const LegacyRequest r = decidedRequest(request, choices);
    QStringList a{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                  QStringLiteral("-loglevel"), QStringLiteral("level+info"), QStringLiteral("-nostats"),
                  QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                  QStringLiteral("-stats_period"), QStringLiteral("0.25"), QStringLiteral("-y")};
    // Seeking before -i is exact when transcoding, and fast.
    if (r.start && *r.start > 0)
        a << QStringLiteral("-ss") << seconds(*r.start);
    // The input is read as the probe reads it: from its one file, by a reader that opens nothing
    // the file names (a file replaced by a playlist after it was added is refused).
    a << QStringLiteral("-protocol_whitelist") << QStringLiteral("file") << QStringLiteral("-format_whitelist")
      << inputFormats;
    a << QStringLiteral("-i") << inputUrl;
    // "V" skips cover pictures; "?" lets a file without that kind of stream through.
    if (f.holdsVideo)
        a << QStringLiteral("-map") << QStringLiteral("0:V:0?");
    if (f.holdsAudio && !f.image)
        a << QStringLiteral("-map") << QStringLiteral("0:a:0?");
    if (choices.kept.subtitle >= 0)
        a << QStringLiteral("-map") << QStringLiteral("0:%1").arg(choices.kept.subtitle);
    if (f.image) {
        a << QStringLiteral("-frames:v") << QStringLiteral("1") << QStringLiteral("-update") << QStringLiteral("1")
          << QStringLiteral("-c:v") << f.imageCodec;
    } else if (choices.length) {
        a << QStringLiteral("-t") << seconds(*choices.length);
    }

    if (f.holdsVideo) {
        if (!f.image) {
            const QString encoder = videoEncoder(r, f);
            if (!encoder.isEmpty())
                a << QStringLiteral("-c:v") << encoder;
            const QString pixelFormat = outputPixelFormat(r, f, choices.hdrKept);
            if (!pixelFormat.isEmpty())
                a << QStringLiteral("-pix_fmt") << pixelFormat;
            a << encoderSpeed(r, encoder);
            // A phone-sized picture: x264's "superfast", without sub-pixel refinement or split
            // blocks, stays within 0.0013 of the default preset's SSIM against the ideal picture
            // (0.9888 against 0.9900 at 480x270 from grainy 1080p, 0.9947 against 0.9956 at 640x360
            // from 4K) at the bit rate asked, in a ninth of its time (1.0 s of CPU against 9 s
            // for 20 s of 480x320; "superfast" as it is 1.45 s, "veryfast" 2.3 s), which had been
            // more than decoding the source. It keeps the deblocking filter and adaptive
            // quantisation "ultrafast" drops.
            if (encoder == QLatin1String("libx264") && r.width > 0 && r.height > 0 && !r.fits()
                && r.width * r.height <= kSmallPicture)
                a << QStringLiteral("-preset") << QStringLiteral("superfast") << QStringLiteral("-x264-params")
                  << QStringLiteral("subme=0:partitions=none");
            if (!choices.video.profile.isEmpty())
                a << QStringLiteral("-profile:v") << choices.video.profile << QStringLiteral("-level:v")
                  << choices.video.level;
            if (encoder == QLatin1String("libx265")) {
                a << QStringLiteral("-profile:v") << (choices.hdrKept ? QStringLiteral("main10") : QStringLiteral("main"))
                  << QStringLiteral("-x265-params") << choices.x265Params;
                // Apple's players, and the phones and TVs that follow them, take HEVC in MP4 only
                // under this tag.
                if (f.movFamily)
                    a << QStringLiteral("-tag:v") << QStringLiteral("hvc1");
            }
            if (!r.videoBitRate.isEmpty())
                a << QStringLiteral("-b:v") << r.videoBitRate;
            // For today's screens x264 and x265 keep to the rate from the first picture on: a
            // buffer of two seconds' worth, filled at up to one and a half times the rate. Without
            // it they spend several times the rate on the first pictures of a clip (3.5 Mb/s for
            // 2.5 asked on 2 s of grainy 720p), and players that stream expect it.
            if (r.fits() && !r.videoBitRate.isEmpty()
                && (encoder == QLatin1String("libx264") || encoder == QLatin1String("libx265"))) {
                const double kbps = outlineOf(r, nullptr).kbps;
                a << QStringLiteral("-maxrate") << QStringLiteral("%1k").arg(qRound(kbps * 1.5))
                  << QStringLiteral("-bufsize") << QStringLiteral("%1k").arg(qRound(kbps * 2));
            }
            else if (r.qscale && takesQuantizer(encoder))
                a << QStringLiteral("-q:v") << QString::number(*r.qscale);
            if (!request.frameRate.isEmpty())
                a << QStringLiteral("-r") << request.frameRate;
        }
        // A rate capped for today's screens drops frames by the filter, which ends the video
        // where the source ends ("-r" would repeat the last frames to fill its own clock).
        const QString capped = choices.frameRate.isEmpty() || !request.frameRate.isEmpty() || f.image
            ? QString() : QStringLiteral(",fps=") + choices.frameRate;
        a << QStringLiteral("-vf") << videoFilterChain(r, !f.image, choices.repair) + capped;
        if (!f.image)
            a << QStringLiteral("-color_primaries") << choices.colour.primaries << QStringLiteral("-color_trc")
              << choices.colour.transfer << QStringLiteral("-colorspace") << choices.colour.matrix
              << QStringLiteral("-color_range") << choices.colour.range;
        // With a bound the aspect is the shape the picture was given, with square pixels.
        if (!r.aspect.isEmpty() && !r.fits())
            a << QStringLiteral("-aspect") << r.aspect;
    }
    if (f.holdsAudio && !f.image) {
        if (!r.audioCodec.isEmpty())
            a << QStringLiteral("-c:a") << r.audioCodec;
        if (!r.audioBitRate.isEmpty())
            a << QStringLiteral("-b:a") << r.audioBitRate;
        if (r.channels)
            a << QStringLiteral("-ac") << QString::number(r.channels);
        if (r.sampleRate)
            a << QStringLiteral("-ar") << QString::number(r.sampleRate);
        QStringList audioFilters;
        // ffmpeg's own mono-to-stereo mix keeps the power, 3 dB down in each channel; a mono
        // recording played on two speakers should sound as loud as it was, so its one channel
        // goes to both as it is. That is decided from what the input is: inside the filter graph
        // the channel count can already be two, when the conversion of integer samples (FLAC,
        // PCM, MP2) is put before the first filter and mixes there.
        if (choices.monoToStereo)
            audioFilters << QStringLiteral("pan=stereo|c0=c0|c1=c0");
        if (r.volume != 100)
            audioFilters << QStringLiteral("volume=%1").arg(QString::number(r.volume / 100.0));
        if (!audioFilters.isEmpty())
            a << QStringLiteral("-af") << audioFilters.join(QLatin1Char(','));
    }
    if (choices.kept.subtitle >= 0)
        a << QStringLiteral("-c:s") << choices.kept.subtitleCodec << QStringLiteral("-disposition:s:0")
          << choices.kept.subtitleDisposition;
    // Only what stays true of the recording: not the encoder, lengths, rates, sizes, turns or
    // handler names the input's tags state.
    if (!f.image)
        a << QStringLiteral("-map_metadata") << QStringLiteral("-1") << choices.kept.metadata;
    if (r.threads >= 0)
        a << QStringLiteral("-threads") << QString::number(r.threads);
    if (f.movFamily)
        a << QStringLiteral("-movflags")
          << (choices.kept.deviceKeys ? QStringLiteral("+faststart+use_metadata_tags") : QStringLiteral("+faststart"));
    a << QStringLiteral("-f") << f.muxer << outputUrl;
    return a;
}

QStringList leftOutNotes(const OutputFormat &f, const MediaFacts &facts, const EncodeChoices &choices)
{
    QStringList notes;
    if (f.image)
        return notes;
    for (const MediaFacts::Stream &s : facts.streams) {
        if (s.coverPicture)
            notes << QStringLiteral("Note: the cover picture (track %1) is left out").arg(s.index);
        if (s.type != QLatin1String("subtitle") || s.index == choices.kept.subtitle)
            continue;
        const QString why = !carriesTextSubtitles(f) ? QStringLiteral("this type of output file holds no subtitles")
            : !isTextSubtitle(s.codec) ? QStringLiteral("it is made of pictures; only text subtitles are kept")
            : choices.kept.subtitle >= 0 ? QStringLiteral("one text track is kept, the first marked default or forced")
                                         : QStringLiteral("only a text track marked default or forced is kept");
        const QString language = s.language.isEmpty() ? QString() : QStringLiteral(", ") + Protocol::plainWord(s.language);
        notes << QStringLiteral("Note: subtitle track %1 (%2%3) is left out: %4")
                     .arg(s.index).arg(Protocol::plainWord(s.codec), language, why);
    }
    return notes;
}

QString conflictWithInput(const LegacyRequest &r, const OutputFormat &f, const MediaFacts &facts)
{
    const MediaFacts::Stream *video = facts.video();
    if (f.image && !video)
        return QStringLiteral("the input has no picture to take a snapshot from");
    if (!f.holdsVideo && !facts.audio())
        return QStringLiteral("the input has no sound to write into an audio file");
    if (r.start && facts.duration && *r.start >= *facts.duration)
        return QStringLiteral("the start time %1 is at or beyond the end of the input (%2)")
            .arg(Protocol::clockText(*r.start), Protocol::clockText(*facts.duration));
    // A length of zero reaches the end only of an input that ends within the second it starts in.
    if (r.length && *r.length <= 0 && !f.image && !(chooseEncoding(r, f, &facts).length > 0.0))
        return QStringLiteral("nothing to convert: the length (-t) is zero");
    if (video && f.holdsVideo
        && (video->width - r.cropLeft - r.cropRight < 2 || video->height - r.cropTop - r.cropBottom < 2))
        return QStringLiteral("the crop amounts (top %1, bottom %2, left %3, right %4) are larger than "
                              "the %5x%6 picture")
            .arg(r.cropTop).arg(r.cropBottom).arg(r.cropLeft).arg(r.cropRight).arg(video->width).arg(video->height);
    if (video && writesVideo(f) && f.movFamily && !r.fits())
        return phoneRefusal(videoEncoder(r, f), outlineOf(r, &facts));
    return {};
}
