// SPDX-License-Identifier: GPL-3.0-or-later
// viewcore's request, on any words. A request that reads names one file by an absolute path (so
// the player never takes it for an address, a protocol or an option), a window within the sizes
// the player takes and a start that is a real, finite time.

#include "fuzzsupport.h"

#include "request.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ParsedRequest parsed = parsePlayRequest(InputWords(data, size));
    if (!parsed.ok())
        return 0;
    const PlayRequest &r = parsed.request;
    FUZZ_CHECK(r.file.startsWith(QLatin1Char('/')));
    FUZZ_CHECK(r.width >= 1 && r.width <= 16384 && r.height >= 1 && r.height <= 16384);
    FUZZ_CHECK(std::isfinite(r.start) && r.start >= 0);
    return 0;
}
