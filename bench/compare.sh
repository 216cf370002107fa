#!/usr/bin/env bash
# Whole-process time and peak memory of two builds of vexil, input by input,
# measured in one run: the two builds run in turn on each input, REPEATS pairs
# in a row (the order within a pair alternates), and the table gives each
# build's median time, the median of the per-pair ratios OLD/NEW (above 1:
# the new build is faster) and each build's largest peak memory.
#
#   bench/compare.sh [options] OLD_VEXIL NEW_VEXIL
#
# Inputs are those of tools/compare-builds.sh without the fuzz corpora: the
# corpus, the examples and the bench families; by default without the two
# largest corpus files and the family members above the quick sizes of
# bench/families.sh.
#
# Options:
#   -r, --repeats N      pairs per input (default 3)
#   -a, --new-args ARGS  extra arguments for the new build (e.g. -a "-j 1")
#   --old-args ARGS      the same for the old build
#   -t, --timeout SECS   time limit per run (default 900); a run that hits it
#                        is shown as "timeout" and ends that input's pairs
#   -u, --unfold PATH    vexil-unfold for the .g inputs (default: beside OLD_VEXIL)
#   -o, --out FILE       also write the rows as CSV to FILE
#   --full               every corpus file and every family size
#   --only GROUP         corpus, examples, family, or bench (the large timing
#                        inputs beside the corpus, never by default)
# Runs one process at a time; needs GNU time for the peak memory.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

repeats=3 newArgs="" oldArgs="" timeout=900 unfold="" csv="" full=0 only=""
while [ $# -gt 0 ]; do
  case $1 in
    -r|--repeats) repeats=${2?}; shift 2 ;;
    -a|--new-args) newArgs=${2?}; shift 2 ;;
    --old-args) oldArgs=${2?}; shift 2 ;;
    -t|--timeout) timeout=${2?}; shift 2 ;;
    -u|--unfold) unfold=${2?}; shift 2 ;;
    -o|--out) csv=${2?}; shift 2 ;;
    --full) full=1; shift ;;
    --only) only=${2?}; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "bench: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || usage
[[ $repeats =~ ^[1-9][0-9]*$ && $timeout =~ ^[0-9]+$ ]] || usage
case $only in ""|corpus|examples|family|bench) ;; *) usage ;; esac
[ -x /usr/bin/time ] || { echo "bench: needs GNU time (apt-get install time)" >&2; exit 2; }
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
old=$(abs "$1") new=$(abs "$2")
for b in "$old" "$new"; do
  [ -x "$b" ] || { echo "bench: $b is not an executable" >&2; exit 2; }
done
if [ -z "$unfold" ]; then
  unfold=$(dirname "$old")/vexil-unfold
  [ -x "$unfold" ] || unfold=$root/build/vexil-unfold
fi
corpus=${CORPUS:-$root/../shared/corpus}
benchInputs=${BENCH_INPUTS:-$root/../shared/bench-inputs}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list=$work/inputs
groups=${only:-corpus examples family}
# shellcheck source=tools/inputs.sh
source "$root/tools/inputs.sh"
collectInputs bench
[ ${#skipped[@]} -eq 0 ] || echo "bench: left out without --full: ${skipped[*]}" >&2

# once BUILD ARGS PATH: prints "SECONDS PEAK_KB", or "timeout"
once() {
  local start end status=0
  start=$(date +%s%N)
  # shellcheck disable=SC2086 # the extra arguments are split on purpose
  timeout -k 5 "$timeout" /usr/bin/time -f '%M' -o "$work/peak" "$1" $2 "$3" > /dev/null 2>&1 < /dev/null ||
    status=$?
  end=$(date +%s%N)
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then echo timeout; return; fi
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }') $(tail -1 "$work/peak")"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "| input | old s | new s | old/new | old peak KB | new peak KB |"
echo "|---|---:|---:|---:|---:|---:|"
[ -z "$csv" ] || echo "input,old_s,new_s,ratio,old_peak_kb,new_peak_kb" > "$csv"
while IFS=$'\t' read -r label path; do
  : > "$work/old.t"; : > "$work/new.t"; : > "$work/ratio"
  oldPeak=0 newPeak=0 late=""
  for ((k = 0; k < repeats; k++)); do
    if ((k % 2)); then order="new old"; else order="old new"; fi
    for b in $order; do
      if [ $b = old ]; then r=$(once "$old" "$oldArgs" "$path"); else r=$(once "$new" "$newArgs" "$path"); fi
      [ "$r" = timeout ] && { late=$b; break 2; }
      read -r s kb <<< "$r"
      echo "$s" >> "$work/$b.t"
      if [ $b = old ]; then os=$s; ((kb > oldPeak)) && oldPeak=$kb; else ns=$s; ((kb > newPeak)) && newPeak=$kb; fi
    done
    awk -v a="$os" -v b="$ns" 'BEGIN { if (b > 0) printf "%.3f\n", a / b }' >> "$work/ratio"
  done
  if [ -n "$late" ]; then
    row=("$label" "$(median < "$work/old.t")" "$(median < "$work/new.t")" "timeout ($late)" "$oldPeak" "$newPeak")
  else
    row=("$label" "$(median < "$work/old.t")" "$(median < "$work/new.t")" "$(median < "$work/ratio")" "$oldPeak" "$newPeak")
  fi
  echo "| ${row[0]} | ${row[1]} | ${row[2]} | ${row[3]} | ${row[4]} | ${row[5]} |"
  [ -z "$csv" ] || (IFS=,; echo "${row[*]}") >> "$csv"
done < "$list"
