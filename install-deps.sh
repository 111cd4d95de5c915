#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need and that
# this machine lacks; does nothing when every one is there. Run as root (or
# through sudo when it is available).
set -euo pipefail

packages=(
  g++ cmake                # the compiler and the build
  libgtest-dev             # the tests
  libbenchmark-dev         # the benchmarks
  libcli11-dev             # the command line of vrl and vrl-tune
  nlohmann-json3-dev       # the JSON results
  libceres-dev             # vrl-tune's solver
  libxml2-dev libxml2-utils  # the tests' check of the HTML report
  chromium                 # the tests' look at the HTML report in a browser
)

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps.sh: installing ${missing[*]}" >&2
run=()
[ "$(id -u)" -ne 0 ] && run=(sudo)
"${run[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${run[@]}" apt-get install -y -qq "${missing[@]}" >&2
