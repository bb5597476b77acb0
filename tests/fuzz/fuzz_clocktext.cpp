// SPDX-License-Identifier: GPL-3.0-or-later
// Clock text typed by the user. A time of day that reads formats back to itself and lies within a
// day; any other text is refused with the conversion error; whole seconds formatted read back to
// the same number; an integer text reads the same with and without the error.

#include "fuzzsupport.h"

#include "base/clocktext.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    try {
        const int seconds = TimeTextToSeconds(text);
        FUZZ_CHECK(seconds >= 0 && seconds < 24 * 3600);
        FUZZ_CHECK(SecondsToClockText(seconds) == text);
    } catch (const EConvertError &e) {
        FUZZ_CHECK(e.message() == QStringLiteral("'%1' is not a valid time").arg(text));
    }

    static const QRegularExpression clock(QStringLiteral("\\A[0-9][0-9]:[0-5][0-9]:[0-5][0-9]\\z"));
    try {
        const int seconds = ClockTextToSeconds(text);
        if (clock.match(text).hasMatch())
            FUZZ_CHECK(SecondsToClockText(seconds) == text);
    } catch (const EConvertError &) {
        FUZZ_CHECK(!clock.match(text).hasMatch());
    }

    int value = 0;
    const bool ok = TryStrToInt(text, value);
    try {
        const int strict = StrToInt(text);
        FUZZ_CHECK(ok && strict == value);
    } catch (const EConvertError &) {
        FUZZ_CHECK(!ok);
    }

    // The other way: from a number the input gives.
    if (size >= 4) {
        quint32 n;
        memcpy(&n, data, 4);
        const int seconds = int(n % (100 * 3600));
        FUZZ_CHECK(ClockTextToSeconds(SecondsToClockText(seconds)) == seconds);
    }
    return 0;
}
