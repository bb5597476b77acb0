// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder's probe and progress output. Beyond not failing, the events and the failure reason
// do not depend on how the bytes were cut into reads, and reading a whole probe output either
// gives a result or the conversion error the program shows.

#include "fuzzsupport.h"

#include "base/clocktext.h"
#include "jobs/encoderoutput.h"

namespace {

struct Reading
{
    QList<EncoderEvent> events;
    QString reason;
};

// The bytes in reads that end at the given cuts.
Reading readInPieces(EncoderOutput::Reader kind, QByteArrayView bytes, const QList<qsizetype> &cuts)
{
    EncoderOutput reader(kind);
    Reading r;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        r.events += reader.feedBytes(bytes.sliced(from, cut - from).toByteArray());
        from = cut;
    }
    r.events += reader.feedBytes(bytes.sliced(from).toByteArray());
    r.events += reader.finish();
    r.reason = reader.failureReason();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the reader and where the reads end.
    const EncoderOutput::Reader kind = data[0] & 1 ? EncoderOutput::Conversion : EncoderOutput::Probe;
    const QByteArrayView bytes(data + 1, qsizetype(size - 1));
    QList<qsizetype> cuts;
    const int step = 1 + (data[0] >> 1);
    for (qsizetype at = step; at < bytes.size(); at += step + at % 7)
        cuts << at;

    const Reading whole = readInPieces(kind, bytes, {});
    const Reading pieces = readInPieces(kind, bytes, cuts);
    FUZZ_CHECK(whole.events == pieces.events);
    FUZZ_CHECK(whole.reason == pieces.reason);
    FUZZ_CHECK(!whole.reason.contains(QLatin1Char('\n')) && !whole.reason.contains(QLatin1Char('\r')));

    try {
        const QString all = QString::fromUtf8(bytes);
        const ProbeResult probe = ParseProbeOutput(all);
        // Only a probe that wrote nothing is let through without a duration.
        FUZZ_CHECK(probe.rejected || probe.duration != QStringLiteral("--:--:--") || all.isEmpty());
        FUZZ_CHECK(probe.rejectWord.isEmpty() || EncoderOutput::failureWords(EncoderOutput::Probe).contains(probe.rejectWord));
    } catch (const EConvertError &) {
    }
    return 0;
}
