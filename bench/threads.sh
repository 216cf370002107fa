#!/usr/bin/env bash
# Thread scaling: whole-process wall time of `vexil -j N` for N = 1, 2, 4, ...
# up to every core (and every core itself), on the largest corpus controller
# and on one bench family member; prints a Markdown table for bench/README.md.
#
#   bench/threads.sh [options] VEXIL
#
# Options:
#   -r, --repeats N     runs per cell, the median is shown (default 1)
#   -f, --family KIND-N the family member (default pipeline-48)
#   -i, --input PATH    a further prefix file (may be given more than once)
#   -c, --cores N       the largest thread count (default: nproc)
#   -u, --unfold PATH   vexil-unfold for the family (default: beside VEXIL)
# Each cell also checks that stdout, stderr and exit status equal those of
# -j 1; a cell that differs is marked with "!". Needs a vexil with -j.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

repeats=1 family=pipeline-48 cores=$(nproc) unfold="" extra=()
while [ $# -gt 0 ]; do
  case $1 in
    -r|--repeats) repeats=${2?}; shift 2 ;;
    -f|--family) family=${2?}; shift 2 ;;
    -i|--input) extra+=("${2?}"); shift 2 ;;
    -c|--cores) cores=${2?}; shift 2 ;;
    -u|--unfold) unfold=${2?}; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "bench: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] && [ -x "$1" ] || usage
[[ $repeats =~ ^[1-9][0-9]*$ && $cores =~ ^[1-9][0-9]*$ && $family =~ ^[a-z]+-[0-9]+$ ]] || usage
vexil=$1
[ -n "$unfold" ] || unfold=$(dirname "$vexil")/vexil-unfold
corpus=${CORPUS:-$root/../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$vexil" -j 1 "$root/examples/toggle.mci" > /dev/null 2>&1; then
  echo "bench: $vexil does not take -j N" >&2
  exit 2
fi

inputs=()
largest=$(find "$corpus" -maxdepth 1 -name '*.mci' -printf '%s %p\n' 2> /dev/null | sort -n | tail -1 | cut -d' ' -f2-)
[ -n "$largest" ] && inputs+=("$largest")
bash "$root/tools/unfold/bench/family.sh" "${family%-*}" "${family##*-}" > "$work/$family.g" &&
  "$unfold" "$work/$family.g" "$work/$family.mci" 2> /dev/null && inputs+=("$work/$family.mci")
inputs+=("${extra[@]}")
[ ${#inputs[@]} -gt 0 ] || { echo "bench: no inputs" >&2; exit 2; }

counts=()
for ((n = 1; n < cores; n *= 2)); do counts+=("$n"); done
counts+=("$cores")

# run N PATH: one run, prints its wall seconds; keeps its output as out.N
run() {
  local start end status=0
  start=$(date +%s%N)
  "$vexil" -j "$1" "$2" > "$work/out.$1" 2> "$work/err.$1" < /dev/null || status=$?
  end=$(date +%s%N)
  echo "$status" > "$work/status.$1"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '| input |'; for n in "${counts[@]}"; do printf ' -j %s |' "$n"; done; echo " speed-up |"
printf '|---|'; for _ in "${counts[@]}"; do printf '%s' '---:|'; done; echo "---:|"
for path in "${inputs[@]}"; do
  name=$(basename "$path" .mci)
  printf '| %s |' "$name"
  first="" last=""
  for n in "${counts[@]}"; do
    for ((k = 0; k < repeats; k++)); do run "$n" "$path"; echo; done | median > "$work/t"
    t=$(cat "$work/t")
    mark=""
    if [ "$n" -ne 1 ] && ! { cmp -s "$work/out.1" "$work/out.$n" && cmp -s "$work/err.1" "$work/err.$n" &&
                             cmp -s "$work/status.1" "$work/status.$n"; }; then mark="!"; fi
    printf ' %s%s |' "$t" "$mark"
    [ -n "$first" ] || first=$t
    last=$t
  done
  awk -v a="$first" -v b="$last" 'BEGIN { printf " %.1f |\n", (b > 0 ? a / b : 0) }'
done
