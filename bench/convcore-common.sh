# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the convcore benchmarks (sourced, after "set -euo pipefail" and with $build set):
# a private copy of the built convcore and its access word, and the timing helpers.
[ -x "$build/bin/convcore" ] || { echo "build convcore first: $build/bin/convcore is missing" >&2; exit 1; }
. "$(dirname "${BASH_SOURCE[0]}")/toolcopy.sh"
tool_copy "$build" convcore
convcore=$work/convcore_bench

. "$(dirname "${BASH_SOURCE[0]}")/timing.sh"
m() { printf '%s\n' "$@" | median; }
