#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The framing of a probe worker's pipes: each request (a file's name) and each answer (all that
// a probe of that file prints) is its length in decimal digits, a line end, then exactly that
// many bytes. Nothing inside one file's answer can end it early or pass for the next one.
// Header-only: the program and the encoder tool both speak it.
namespace ProbeFrames {

// Far above any name or probe answer; a larger length means the stream is not ours.
constexpr qsizetype kLargestFrame = qsizetype(64) << 20;
constexpr qsizetype kLongestLength = 9; // digits in kLargestFrame and under

inline QByteArray frame(QByteArrayView payload)
{
    QByteArray out = QByteArray::number(payload.size());
    out.append('\n');
    out.append(payload.data(), payload.size());
    return out;
}

// Takes a pipe's bytes as they come and hands out the whole frames in them.
class Reader
{
public:
    void feed(QByteArrayView bytes) { m_buffer.append(bytes.data(), bytes.size()); }

    // The next whole frame, when one has come. Once the bytes are not frames (no length, a
    // length out of bounds), broken() holds for good and nothing more is handed out.
    bool next(QByteArray *payload)
    {
        if (m_broken)
            return false;
        const qsizetype end = m_buffer.indexOf('\n');
        if (end < 0) {
            m_broken = m_buffer.size() > kLongestLength;
            return false;
        }
        // One way to write each length: a leading zero is not ours either.
        if (end == 0 || end > kLongestLength || (end > 1 && m_buffer.at(0) == '0')) {
            m_broken = true;
            return false;
        }
        qsizetype length = 0;
        for (qsizetype i = 0; i < end; ++i) {
            const char c = m_buffer.at(i);
            if (c < '0' || c > '9') {
                m_broken = true;
                return false;
            }
            length = length * 10 + (c - '0');
        }
        if (length > kLargestFrame) {
            m_broken = true;
            return false;
        }
        if (m_buffer.size() - end - 1 < length)
            return false;
        *payload = m_buffer.mid(end + 1, length);
        m_buffer.remove(0, end + 1 + length);
        return true;
    }

    bool broken() const { return m_broken; }
    // Bytes of a frame that has begun but not ended.
    bool partial() const { return !m_buffer.isEmpty(); }

private:
    QByteArray m_buffer;
    bool m_broken = false;
};

} // namespace ProbeFrames
