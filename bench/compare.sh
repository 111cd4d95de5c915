#!/bin/sh
# One table of the speed figures of this tree's build against a base commit,
# measured side by side in one run (bench/compare.py says what and how).
#
#   bench/compare.sh BASE_COMMIT [NEW_BUILD] [ROUNDS]
#
# The base commit is exported with git archive into a temporary folder and
# built there (RelWithDebInfo, the programs, the benchmarks, the Python
# module and the designer page, 3 jobs); NEW_BUILD is this tree's build
# folder (default build/, which must hold a build of the tree as it is).
# With VRL_COMPARE_BASE=DIR the base is built in DIR/src and DIR/build
# and kept there, and a later run with the same DIR measures it again
# without building (DIR/commit says which commit it holds); otherwise the
# temporary folder is removed at the end.
set -eu
if [ $# -lt 1 ]; then
  echo "usage: bench/compare.sh BASE_COMMIT [NEW_BUILD] [ROUNDS]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
base_commit=$1
new_build=$(cd "${2:-$here/build}" && pwd)
rounds=${3:-5}
commit=$(git -C "$here" rev-parse --verify "$base_commit^{commit}")

if [ -n "${VRL_COMPARE_BASE:-}" ]; then
  base=$VRL_COMPARE_BASE
  mkdir -p "$base"
  if [ -f "$base/commit" ] && [ "$(cat "$base/commit")" != "$commit" ]; then
    echo "$base holds a build of $(cat "$base/commit"), not of $commit" >&2
    exit 2
  fi
else
  base=$(mktemp -d "${TMPDIR:-/tmp}/vrl-compare-base-XXXXXX")
  trap 'rm -rf "$base"' EXIT
fi
if [ ! -f "$base/built" ]; then
  rm -rf "$base/src" "$base/build"
  mkdir -p "$base/src"
  echo "$commit" >"$base/commit"
  git -C "$here" archive "$commit" | tar -x -C "$base/src"
  echo "building the base $commit in $base (a few minutes)" >&2
  cmake -S "$base/src" -B "$base/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRL_BUILD_TESTS=OFF \
    -DVRL_BUILD_PYTHON=ON -DVRL_BUILD_TUNE=ON >"$base/configure.log" 2>&1
  cmake --build "$base/build" -j 3 >"$base/build.log" 2>&1 || {
    echo "the base did not build: $base/build.log" >&2
    tail -20 "$base/build.log" >&2
    exit 1
  }
  touch "$base/built"
fi
python3 "$here/bench/compare.py" --base "$base/build" --base-source "$base/src" --new "$new_build" \
  --source "$here" --rounds "$rounds" --label "(base $commit, new $(git -C "$here" rev-parse --short HEAD))"
