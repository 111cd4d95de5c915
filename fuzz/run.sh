#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, all at once.
#
#   fuzz/run.sh [seconds per target]      (default 300)
#
# Targets: free_form_fuzz (the free-form and text-line reader, the echo and
# the real fields), description_fuzz (a whole run: the description, the
# scale, the dialogue and the note evaluation), command_line_fuzz (the
# programs' command lines as argument vectors: the parse, the file names'
# checks, the lists of vrl-tune and vrl-finger), rewrite_fuzz (the tuner's rewrite of a
# description, read back) and csv_fuzz (the spreadsheet CSV reader, the
# targets file and the drills list). Seeds come from
# fuzz/corpus/<target>/ (committed); what the fuzzer adds goes to
# fuzz/corpus-work/<target>/, findings to fuzz/out/artifacts/, logs to
# fuzz/out/<target>.log. The exit status is non-zero when anything was found.
#
# Needs clang++ with the libFuzzer runtime (./install-deps.sh --fuzz installs
# Debian's); when it is missing the check below says so. The targets are
# built by CMake (-DVRL_BUILD_FUZZ=ON) in a build folder of their own,
# fuzz/out/build, so their sources are those of the library's targets; the
# ordinary build never builds them.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-300}"
cxx="${CXX_FUZZ:-clang++}"
out=fuzz/out
mkdir -p "$out/artifacts"

probe="$out/probe.cc"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe"
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe" -o "$out/probe" 2> "$out/probe.log"; then
  echo "fuzz/run.sh: $cxx cannot build a libFuzzer target (see $out/probe.log)." >&2
  echo "The libFuzzer runtime is probably missing: ./install-deps.sh --fuzz installs it" >&2
  echo "(on Debian, libclang-rt-<version>-dev of your clang)." >&2
  exit 2
fi

targets=(free_form description command_line rewrite csv)
echo "building ${targets[*]/%/_fuzz} in $out/build"
cmake -S . -B "$out/build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DVRL_BUILD_FUZZ=ON \
      -DVRL_BUILD_TESTS=OFF -DVRL_BUILD_TUNE=OFF -DVRL_WERROR=OFF > "$out/configure.log" 2>&1 ||
  { echo "fuzz/run.sh: the configure failed (see $out/configure.log)" >&2; exit 2; }
cmake --build "$out/build" -j "${FUZZ_BUILD_JOBS:-8}" --target "${targets[@]/%/_fuzz}" > "$out/build.log" 2>&1 ||
  { echo "fuzz/run.sh: the build failed (see $out/build.log)" >&2; exit 2; }

pids=()
for t in "${targets[@]}"; do
  mkdir -p "fuzz/corpus-work/$t"
  echo "running ${t}_fuzz for ${seconds} s"
  "$out/build/fuzz/${t}_fuzz" "fuzz/corpus-work/$t" "fuzz/corpus/$t" \
      -dict=fuzz/vrl.dict -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$out/artifacts/${t}-" > "$out/$t.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done

for t in "${targets[@]}"; do
  log="$out/$t.log"
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  time=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' || echo '?')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo '?')
  corpus=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo '?')
  findings=$(ls "$out/artifacts" | grep -c "^${t}-" || true)
  echo "${t}_fuzz: ${runs} inputs in ${time} s, coverage ${cov} edges, corpus ${corpus} inputs, ${findings} finding(s)"
  [ "$findings" = 0 ] || status=1
done
exit "$status"
