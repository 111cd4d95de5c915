#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, both at once.
#
#   fuzz/run.sh [seconds per target]      (default 300)
#
# Targets: free_form_fuzz (the free-form and text-line reader, the echo and
# the real fields) and description_fuzz (a whole run: the description, the
# scale, the dialogue and the note evaluation). Seeds come from
# fuzz/corpus/<target>/ (committed); what the fuzzer adds goes to
# fuzz/corpus-work/<target>/, findings to fuzz/out/artifacts/, logs to
# fuzz/out/<target>.log. The exit status is non-zero when anything was found.
#
# Needs clang++ with the libFuzzer runtime. Debian's clang-14 package brings
# it; when it is missing the check below says so (on Debian:
# apt-get install libclang-rt-14-dev, or the package of your clang version).
# This build is separate from the CMake build and never part of it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-300}"
cxx="${CXX_FUZZ:-clang++}"
out=fuzz/out
mkdir -p "$out/artifacts"

flags=(-std=c++20 -O1 -g -I. -ffp-contract=off -fno-fast-math -fno-omit-frame-pointer
       -fsanitize=fuzzer,address,undefined,float-cast-overflow -fno-sanitize-recover=all)

probe="$out/probe.cc"
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe"
if ! "$cxx" "${flags[@]}" "$probe" -o "$out/probe" 2> "$out/probe.log"; then
  echo "fuzz/run.sh: $cxx cannot build a libFuzzer target (see $out/probe.log)." >&2
  echo "The libFuzzer runtime is probably missing: on Debian, apt-get install libclang-rt-14-dev" >&2
  echo "(or the libclang-rt-<version>-dev of your clang)." >&2
  exit 2
fi

# The system's code, without the program's main, the tests and the benchmarks.
mapfile -t sources < <(ls textio/*.cc scale/*.cc acoustics/*.cc search/*.cc driver/*.cc |
                       grep -v '_test\.cc$' | grep -v '^driver/main\.cc$')

targets=(free_form description)
for t in "${targets[@]}"; do
  echo "building ${t}_fuzz"
  "$cxx" "${flags[@]}" "fuzz/${t}_fuzz.cc" "${sources[@]}" -o "$out/${t}_fuzz" &
done
wait

pids=()
for t in "${targets[@]}"; do
  mkdir -p "fuzz/corpus-work/$t"
  echo "running ${t}_fuzz for ${seconds} s"
  "$out/${t}_fuzz" "fuzz/corpus-work/$t" "fuzz/corpus/$t" \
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
