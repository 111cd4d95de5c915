#!/usr/bin/env bash
# Installs the Debian packages this machine lacks for what the caller is
# about to do, and nothing more; does nothing when every one is there. Run
# as root (or as a user who may use sudo).
#
#   ./install-deps.sh            building and running vrl
#   ./install-deps.sh --tests    also the whole build (vrl-tune, the
#                                benchmarks) and the test suite
#   ./install-deps.sh --fuzz     also clang and libFuzzer, for fuzz/run.sh
#
# Each list holds one package a line with what it is for; a new need goes
# into the list of the commands that need it.
set -euo pipefail

usage="usage: install-deps.sh [--tests] [--fuzz]"

# Building and running vrl.
base=(
  "g++                 the compiler"
  "cmake               the build"
  "make                the build tool cmake writes for"
  "libcli11-dev        the command line of vrl and vrl-tune"
  "nlohmann-json3-dev  the JSON results"
  "help2man            the manual pages, made from --help"
)
# The whole build and the test suite.
tests=(
  "libgtest-dev        the tests"
  "libbenchmark-dev    the benchmarks (build/bench/)"
  "libceres-dev        vrl-tune's solver"
  "libcairo2-dev       vrl-tune's drilling template as PDF (--template FILE.pdf; without it, SVG only)"
  "libxml2-dev         the tests' reading of the HTML report"
  "libxml2-utils       the tests' check of the HTML report"
  "chromium            the tests' look at the HTML report and the designer page in a browser"
  "python3-dev         the Python module (build/python/): Python's headers"
  "pybind11-dev        the Python module's binding"
  "python3-numpy       the Python module's arrays"
  "python3-pytest      the Python module's tests"
  "strace              the tests' injected disk errors (EIO while files are put in place)"
  "clang-format        the tests' check that every source is as .clang-format writes it"
  "pkg-config          vrl-listen's build: finding libsndfile and aubio"
  "libsndfile1-dev     vrl-listen and vrl.listen: reading recordings (WAV, FLAC, Ogg)"
  "libaubio-dev        vrl-listen and vrl.listen: aubio's second measurement of each note's pitch (its YIN)"
  "emscripten          the designer page (vrl --designer; without it vrl says so): the evaluation compiled to WebAssembly"
)
# fuzz/run.sh.
fuzz=(
  "clang               the fuzz targets' compiler"
  "libclang-rt-14-dev  the libFuzzer runtime of Debian's clang"
)

wanted=("${base[@]}")
for arg in "$@"; do
  case "$arg" in
    --tests) wanted+=("${tests[@]}") ;;
    --fuzz) wanted+=("${fuzz[@]}") ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "install-deps.sh: unknown argument \"$arg\"" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done

with_tests=false
for arg in "$@"; do [ "$arg" = --tests ] && with_tests=true; done
missing=()
for line in "${wanted[@]}"; do
  p="${line%% *}"
  reason="${line#"$p"}"
  reason="${reason#"${reason%%[! ]*}"}"
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
    echo "install-deps.sh: missing $p ($reason)" >&2
  fi
done
# The designer's browser test installs puppeteer-core with npm: Debian's
# npm when the machine has no npm of its own.
if $with_tests && ! command -v npm > /dev/null; then
  missing+=("npm")
  echo "install-deps.sh: missing npm (the designer's browser test: puppeteer-core)" >&2
fi
# The designer's browser test drives Chromium with puppeteer-core, pinned
# by designer/tests/package-lock.json; npm ci installs exactly that (it
# downloads no browser) when node_modules is missing or older than the lock.
designer_tests() {
  local dir
  dir="$(cd "$(dirname "$0")" && pwd)/designer/tests"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    if ! command -v npm > /dev/null; then
      echo "install-deps.sh: the designer's browser test needs npm (node's package manager) for designer/tests" >&2
      exit 1
    fi
    echo "install-deps.sh: npm ci in designer/tests" >&2
    (cd "$dir" && npm ci --no-audit --no-fund --ignore-scripts >&2)
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  if $with_tests; then designer_tests; fi
  exit 0
fi

run=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null; then
    echo "install-deps.sh: not root and no sudo: install ${missing[*]} as root" >&2
    exit 1
  fi
  run=(sudo)
fi
echo "install-deps.sh: apt-get install ${missing[*]}" >&2
"${run[@]}" apt-get update -qq
"${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
if $with_tests; then designer_tests; fi
