#!/usr/bin/env bash
# Benchmarks vexil on the scalable STG families and on the corpus of real
# controllers; writes into bench/results (or $OUT):
#   families.csv, corpus.csv  one row per input (columns: see bench/README.md)
#   summary.md                the same figures as Markdown tables
#   time.png                  stage times against size, one panel per family
#   findings.txt              records that differ between engines or from vexil;
#                             only when there are some
#
#   bench/run.sh [--quick]    --quick: small sizes only, to check the script;
#                             writes into BUILD/bench-quick unless OUT is set
#
# Environment: BUILD (build directory, default build-bench), OUT, CORPUS
# (default ../shared/corpus beside the work tree; skipped when absent), LIMIT
# (seconds, default 60: a family's larger sizes are skipped once a run takes
# longer). Needs gnuplot and GNU time; installs gnuplot-nox and time with
# apt-get when missing and running as root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
out=${OUT:-$root/bench/results}
corpus=${CORPUS:-$root/../shared/corpus}
limit=${LIMIT:-60}
family=$root/tools/unfold/bench/family.sh

# shellcheck source=bench/families.sh
source "$root/bench/families.sh"
if [ "${1:-}" = --quick ]; then
  for f in "${families[@]}"; do sizes[$f]="4 8"; done
  limit=5
  out=${OUT:-$build/bench-quick}
fi

need=()
command -v gnuplot >/dev/null || need+=(gnuplot-nox)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "bench: please install ${need[*]} (apt-get install ${need[*]})" >&2
    exit 2
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEXIL_TESTS=OFF >/dev/null
cmake --build "$build" --target vexil vexil-unfold stages_bench -j"$(nproc)" >/dev/null
stages=$build/bench/stages_bench
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$out/findings.txt"

now() { date +%s.%N; }
slower() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# One row of stages_bench for $1, its records in $work/records.txt.
stage_row() {
  timeout 900 "$stages" --records "$work/records.txt" "$1" 2> "$work/stages.err" | tail -1 || true
  grep '^stages:' "$work/stages.err" >> "$out/findings.txt" || true
}

header=$("$stages" --header "$root/examples/handshake.mci" 2> /dev/null | head -1)
echo "family,n,${header#input,},unfold_s,vexil_s,vexil_peak_kb,vexil_same" > "$out/families.csv"
for f in "${families[@]}"; do
  for n in ${sizes[$f]}; do
    "$family" "$f" "$n" > "$work/net.g"
    start=$(now)
    "$build/vexil-unfold" "$work/net.g" "$work/net.mci" 2> /dev/null
    unfold=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
    status=0
    start=$(now)
    timeout 900 /usr/bin/time -f '%M' -o "$work/time" "$build/vexil" "$work/net.mci" \
      > "$work/vexil.out" 2> /dev/null || status=$?
    vexil=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }')
    peak=$(tail -1 "$work/time")
    row=$(stage_row "$work/net.mci")
    if [ -z "$row" ]; then
      echo "bench: $f $n: stages_bench gave no row" | tee -a "$out/findings.txt" >&2
      break
    fi
    same=yes
    if [ "$status" -ne 0 ]; then
      same="exit $status"
    elif ! cmp -s "$work/vexil.out" "$work/records.txt"; then
      same=no
      echo "bench: $f $n: engine 1 records differ from vexil's output" >> "$out/findings.txt"
    fi
    echo "$f,$n,${row#*,},$unfold,$vexil,$peak,$same" >> "$out/families.csv"
    echo "$f $n: vexil ${vexil}s" >&2
    total1=$(cut -d, -f15 <<< "${row}")
    total2=$(cut -d, -f20 <<< "${row}")
    if slower "$vexil" "$limit" || slower "$total1" "$limit" || slower "$total2" "$limit"; then break; fi
  done
done

echo "$header,expected_same" > "$out/corpus.csv"
if [ -d "$corpus" ]; then
  for m in "$corpus"/*.mci; do
    row=$(stage_row "$m")
    [ -n "$row" ] || { echo "bench: $m: stages_bench gave no row" | tee -a "$out/findings.txt" >&2; continue; }
    same=-
    expected=${m%.mci}.stdout
    if [ -f "$expected" ]; then
      if cmp -s "$expected" "$work/records.txt"; then same=yes; else same=no; fi
    fi
    echo "$row,$same" >> "$out/corpus.csv"
    echo "corpus $(basename "$m")" >&2
  done
fi

"$root/bench/summary.sh" "$out"
[ -s "$out/findings.txt" ] || rm -f "$out/findings.txt"
echo "bench: results in $out" >&2
