# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmark scripts. tool_copy BUILD TOOL: sets $word (the access word), makes
# $work (removed on exit) and copies BUILD/bin/TOOL with its settings to $work/TOOL_bench, under
# its own name because tests running beside us end every process called by the tool's name.
tool_copy() {
  word=$(sed -n 's/^[[:space:]]*AccessToken[[:space:]]*=[[:space:]]*//p' "$1/bin/Config/clipwright.ini" | tr -d '\r')
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/Config"
  cp "$1/bin/Config/clipwright.ini" "$work/Config/"
  cp "$1/bin/$2" "$work/$2_bench"
}
