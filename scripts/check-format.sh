#!/usr/bin/env bash
# Fails when a tracked C++ file of src, tests, bench or fuzz is not as clang-format 14 writes it
# with the repo's .clang-format. Changes nothing; `clang-format -i FILE` fixes a file.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
clang_format=${CLANG_FORMAT:-clang-format}

if ! command -v "$clang_format" >/dev/null; then
  echo "check-format: no $clang_format (Debian package clang-format)" >&2
  exit 2
fi
# Another major version lays out some constructs differently, and would fail on formatted files.
version=$("$clang_format" --version | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  echo "check-format: needs clang-format 14, $clang_format is version ${version:-unknown}" >&2
  exit 2
fi

cd "$root"
git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
  'fuzz/*.cpp' 'fuzz/*.h' |
  xargs -0 -r "$clang_format" --dry-run --Werror ||
  { echo "check-format: the files above differ from clang-format's layout" >&2; exit 1; }
