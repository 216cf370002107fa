#!/usr/bin/env bash
# Peak memory at the default thread count against one thread: GNU time's
# maximum resident size of `vexil -j 1` and of `vexil` on each input, and the
# ratio default / -j 1; prints a Markdown table for bench/README.md.
#
#   bench/memory.sh [options] VEXIL
#
# Inputs: the largest two sizes of every bench family and the five largest
# corpus controllers ($CORPUS, default ../shared/corpus beside the work tree).
# Options:
#   -i, --input PATH    a further prefix file (may be given more than once)
#   -u, --unfold PATH   vexil-unfold for the families (default: beside VEXIL)
#   -t, --timeout SECS  time limit per run (default 900)
# Needs GNU time (/usr/bin/time, Debian package time).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

unfold="" timeout=900 extra=()
while [ $# -gt 0 ]; do
  case $1 in
    -i|--input) extra+=("${2?}"); shift 2 ;;
    -u|--unfold) unfold=${2?}; shift 2 ;;
    -t|--timeout) timeout=${2?}; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "bench: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] && [ -x "$1" ] && [ -x /usr/bin/time ] || usage
vexil=$1
[ -n "$unfold" ] || unfold=$(dirname "$vexil")/vexil-unfold
corpus=${CORPUS:-$root/../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

inputs=()
# shellcheck source=bench/families.sh
source "$root/bench/families.sh"
for f in "${families[@]}"; do
  for n in $(echo ${sizes[$f]} | tr ' ' '\n' | tail -2); do
    bash "$root/tools/unfold/bench/family.sh" "$f" "$n" > "$work/$f-$n.g"
    "$unfold" "$work/$f-$n.g" "$work/$f-$n.mci" 2> /dev/null && inputs+=("$work/$f-$n.mci")
  done
done
[ -d "$corpus" ] && mapfile -t -O ${#inputs[@]} inputs < <(ls -S "$corpus"/*.mci | head -5)
inputs+=("${extra[@]}")

peak() {  # ARGS...: "KB SECONDS" of one run
  /usr/bin/time -o "$work/time" -f "%M %e" timeout "$timeout" "$vexil" "$@" > /dev/null 2>&1
  cat "$work/time" | tail -1
}
echo "| input | -j 1 KB | default KB | default / -j 1 |"
echo "|---|---:|---:|---:|"
for m in "${inputs[@]}"; do
  read -r one _ < <(peak -j 1 "$m")
  read -r all _ < <(peak "$m")
  printf '| %s | %s | %s | %s |\n' "$(basename "$m" .mci)" "$one" "$all" "$(awk -v a="$all" -v b="$one" 'BEGIN { printf "%.2f", a / b }')"
done
