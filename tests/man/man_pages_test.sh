#!/usr/bin/env bash
# The manual pages as man shows them: no warning from groff, and no identifier hyphenated at a
# line end, where copying it would give "Per‐ sonal".
#   man_pages_test.sh PAGE...   (the built pages, before compression)
set -euo pipefail

status=0
for page in "$@"; do
  name=$(basename "$page")
  # -k: the UTF-8 input through preconv, as man reads it. A page wider than the terminal
  # ("can't break line") is a warning too.
  for width in 78 80 120; do
    warnings=$(groff -k -K utf8 -T utf8 -ww -z -man -rLL="${width}n" "$page" 2>&1 || true)
    if [ -n "$warnings" ]; then
      echo "FAIL: $name at $width columns:"
      echo "$warnings"
      status=1
    fi
  done
  # The pages are Japanese, so every Latin word in them is a name: a command, an option, a file
  # or a section. Any difference with hyphenation turned off is a name broken at a line end.
  for width in $(seq 50 2 120); do
    render() { groff -k -K utf8 -T utf8 -man -rLL="${width}n" "$@" "$page" 2>/dev/null; }
    if ! broken=$(diff <(render) <(render -rHY=0)); then
      echo "FAIL: $name hyphenates a name at $width columns:"
      grep '^<.*‐$' <<<"$broken" || echo "$broken"
      status=1
    fi
  done
done
[ "$status" -eq 0 ] && echo "manual pages: no warning, no name hyphenated"
exit "$status"
