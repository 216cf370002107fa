#!/usr/bin/env bash
# Wall time and peak memory of `vexil-apply --effects` with the reductions vexil
# lists: one line per run (input, rows, build, seconds, MB, status, verdicts).
#
#   bench/effects.sh [-n ROWS] BUILD_DIR NET.g [VEXIL-APPLY OPTIONS...]
#
# The reductions are those `BUILD_DIR/vexil NET.g` prints (the first ROWS of
# them with -n). Run two builds one after the other on the same input to compare
# them; `--max-states 1` forces the BDDs on any input. Needs GNU time
# (/usr/bin/time, Debian package time).
set -uo pipefail
rows=0
if [ "${1:-}" = -n ]; then rows=$2; shift 2; fi
[ $# -ge 2 ] || { sed -n '2,10p' "$0"; exit 2; }
build=$1 net=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/vexil" "$net" 2>/dev/null > "$work/all.txt"
if [ "$rows" -gt 0 ]; then head -n "$rows" "$work/all.txt" > "$work/list.txt"; else cp "$work/all.txt" "$work/list.txt"; fi
/usr/bin/time -f "%e %M" -o "$work/time" "$build/vexil-apply" "$net" --effects --from "$work/list.txt" "$@" \
  > "$work/out" 2> "$work/err"
status=$?
read -r seconds kb < <(tail -n 1 "$work/time")
verdicts=$(tail -n +2 "$work/out" | awk '{print $NF}' | sort | uniq -c | awk '{printf "%s %s, ", $1, $2}')
echo "$(basename "$net") rows=$(wc -l < "$work/list.txt") build=$build [$*] ${seconds} s $((kb / 1024)) MB status=$status ${verdicts%, }"
