#!/usr/bin/env bash
# Bounded fuzz campaign: builds the fuzz targets with clang (libFuzzer, ASan,
# UBSan), writes the seed corpora and runs each target for DURATION seconds.
# Fails when a target finds a crash, leak, hang, memory blow-up or undefined
# behaviour; the inputs that show them are kept in BUILD/findings/TARGET.
#
#   tools/fuzz/run.sh DURATION [target...]     (default: every target)
#
# FUZZ_WORKERS  parallel workers per target (1 to 4, default 1); with more
#               than one the campaign goes on past findings and collects them all
# FUZZ_BUILD    build directory (default build-fuzz)
# FUZZ_KEEP=1   merge the grown corpus, minimised, into tools/fuzz/corpus/TARGET
# FUZZ_OPTIONS  further libFuzzer options, such as -max_len=8192 (the last one wins)
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: tools/fuzz/run.sh DURATION [target...]" >&2
  exit 2
fi
duration=$1
shift
workers=${FUZZ_WORKERS:-1}
[ "$workers" -ge 1 ] 2>/dev/null || workers=1
[ "$workers" -le 4 ] || workers=4
build=${FUZZ_BUILD:-build-fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac

# Each target: its seed directory, its largest input and its time limit per input.
declare -A seedsOf=([prefix_reader]=prefix [whole_run]=prefix [unfold]=g)
declare -A maxLenOf=([prefix_reader]=8192 [whole_run]=2048 [unfold]=4096)
declare -A timeoutOf=([prefix_reader]=10 [whole_run]=30 [unfold]=10)

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! command -v clang++ >/dev/null ||
   ! clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  echo "fuzz: skipped: clang++ with the libFuzzer runtime is not installed (tools/setup.sh installs it)"
  exit 0
fi

cmake -S tools/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
cmake --build "$build" -j"$(nproc)" >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
"$build/fuzz_seeds" "$build/seeds" >/dev/null || exit 1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in prefix_reader whole_run unfold; do
    [ -x "$build/fuzz_$t" ] && targets+=("$t")
  done
fi

failed=0
for t in "${targets[@]}"; do
  binary=$build/fuzz_$t
  if [ ! -x "$binary" ] || [ -z "${seedsOf[$t]:-}" ]; then
    echo "fuzz $t: no such target" >&2
    failed=1
    continue
  fi
  work=$build/corpus/$t
  findings=$build/findings/$t
  kept=$root/tools/fuzz/corpus/$t
  seeds=$build/seeds/${seedsOf[$t]}
  mkdir -p "$work" "$findings" "$kept" "$seeds"
  log=$build/$t.log
  options=(-max_total_time="$duration" -max_len="${maxLenOf[$t]}" -timeout="${timeoutOf[$t]}"
           -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/")
  read -r -a extra <<<"${FUZZ_OPTIONS:-}"
  options+=("${extra[@]}")
  if [ "$workers" -gt 1 ]; then
    options+=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  before=$(find "$findings" -type f | wc -l)
  (cd "$build" && "$binary" "${options[@]}" "$work" "$kept" "$seeds" >"$log" 2>&1)
  status=$?
  found=$(( $(find "$findings" -type f | wc -l) - before ))
  stats=$(grep -E '^#[0-9]+' "$log" | grep 'cov:' | tail -1)
  runs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$stats")
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$stats")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$stats")
  corp=$(sed -nE 's/.*corp: ([0-9]+).*/\1/p' <<<"$stats")
  echo "fuzz $t: ${duration}s x $workers worker(s): ${runs:-?} runs, coverage ${cov:-?} edges," \
       "${ft:-?} features, corpus ${corp:-?}, findings $found"
  if [ "$status" -ne 0 ] || [ "$found" -gt 0 ]; then
    echo "fuzz $t: FAILED (status $status); log $log, inputs in $findings" >&2
    grep -E 'ERROR|SUMMARY|runtime error|invariant|Test unit written' "$log" | head -20 >&2
    failed=1
  fi
  if [ "${FUZZ_KEEP:-0}" = 1 ]; then
    merged=$build/merged-$t
    rm -rf "$merged" && mkdir -p "$merged"
    if (cd "$build" && "$binary" -merge=1 -max_len="${maxLenOf[$t]}" -close_fd_mask=3 \
          "$merged" "$kept" "$work" "$seeds" >"$build/$t.merge.log" 2>&1); then
      rm -rf "$kept" && mv "$merged" "$kept"
      echo "fuzz $t: kept corpus $(ls "$kept" | wc -l) units in tools/fuzz/corpus/$t"
    fi
  fi
done
exit $failed
