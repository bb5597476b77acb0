// A probe worker's answers as the program reads them. Whatever the bytes, and however they are
// split between reads, the frames handed out are the same; a frame handed out re-frames to the
// bytes it came from.

#include "fuzzsupport.h"

#include "base/probeframes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    ProbeFrames::Reader whole;
    whole.feed(bytes);
    QList<QByteArray> frames;
    QByteArray payload;
    QByteArray consumed;
    while (whole.next(&payload)) {
        FUZZ_CHECK(payload.size() <= ProbeFrames::kLargestFrame);
        frames << payload;
        consumed += ProbeFrames::frame(payload);
    }
    if (!whole.broken())
        FUZZ_CHECK(bytes.startsWith(consumed) || frames.isEmpty());

    // The same bytes a few at a time, as a pipe may deliver them.
    ProbeFrames::Reader pieces;
    QList<QByteArray> pieceFrames;
    const qsizetype step = size > 0 ? qsizetype(data[0] % 7) + 1 : 1;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        pieces.feed(bytes.mid(at, step));
        while (pieces.next(&payload))
            pieceFrames << payload;
    }
    FUZZ_CHECK(pieceFrames == frames);
    FUZZ_CHECK(pieces.broken() == whole.broken());
    return 0;
}
