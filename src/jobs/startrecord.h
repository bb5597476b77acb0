#pragma once

#include <QString>
#include <QtGlobal>

// Characters, not UTF-16 units: a character outside the basic plane counts once and is never
// split in half by a cut.
int TextLength(const QString &text);
// The first `maxChars` characters of `text` (all of it when shorter).
QString CutText(const QString &text, int maxChars);

// A text field that never holds more than N characters: every store cuts, so no writer can
// forget the limit.
template <int N>
class BoundedText
{
public:
    static constexpr int MaxChars = N;

    BoundedText() = default;
    BoundedText(const QString &text) : m_text(CutText(text, N)) {}
    BoundedText &operator=(const QString &text)
    {
        m_text = CutText(text, N);
        return *this;
    }

    const QString &text() const { return m_text; }
    operator const QString &() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};

// The positions of the crop dialog's zoom list, as kept in TStartRecord::ZoomMode.
inline constexpr qint32 ZoomFullScreen = 0;
inline constexpr qint32 ZoomKeepOriginal = 1;
inline constexpr qint32 Zoom16to9 = 2;
inline constexpr qint32 Zoom4to3 = 3;

// One job of the file list: everything needed to convert one source file. The add path fills
// it from the probe and the profile; the edit dialogs and the profile choices change it.
struct TStartRecord
{
    QString SourceFile;                              // full path of the source
    QString Duration = QStringLiteral("--:--:--");   // whole source as clock text; "--:--:--" unknown
    QString StartTime = QStringLiteral("00:00:00");  // where the conversion begins
    QString ClipLength = QStringLiteral("--:--:--"); // how much is converted (starts as Duration)
    BoundedText<100> ProfileName;
    BoundedText<20> OutputExt;                       // with its dot: ".mp4"
    qint32 SourceWidth = 0;                          // 0 when unknown
    qint32 SourceHeight = 0;
    BoundedText<10> VideoSize;                       // "480*320" fixed, "640x480" the source's own
    BoundedText<10> FrameRate{QStringLiteral("Auto")};
    BoundedText<10> VideoCodec;
    BoundedText<10> VideoBitRate{QStringLiteral("1200 kbps")};
    BoundedText<10> SampleRate{QStringLiteral("44100 Hz")};
    BoundedText<18> Channels{QStringLiteral("2 Channels Stereo")};
    BoundedText<10> AudioCodec;
    BoundedText<10> AudioBitRate{QStringLiteral("128 kbps")};
    qint32 ZoomMode = ZoomKeepOriginal;
    BoundedText<5> CropTop;                          // decimal pixels; empty = no cut
    BoundedText<5> CropLeft;
    BoundedText<5> CropRight;
    BoundedText<5> CropBottom;
    qint32 Volume = 100;                             // percent of the source's, 0 to 400
    BoundedText<255> OutputFile;                     // full path of the output
};
