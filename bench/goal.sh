#!/usr/bin/env bash
# Wall time and peak memory of `vexil-apply --goal`: one line per run (input,
# build, options, seconds, MB, status, then the summary line of the search).
#
#   bench/goal.sh BUILD_DIR NET.g [VEXIL-APPLY OPTIONS...]
#
# The default goal is conflicts; pass `--goal states` to change it. Run two builds
# one after the other on the same input to compare them. Needs GNU time
# (/usr/bin/time, Debian package time).
set -uo pipefail
[ $# -ge 2 ] || { sed -n '2,9p' "$0"; exit 2; }
build=$1 net=$2
shift 2
goal=(--goal conflicts)
for a in "$@"; do [ "$a" = --goal ] && goal=(); done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/time -f "%e %M" -o "$work/time" "$build/vexil-apply" "$net" "${goal[@]}" "$@" > "$work/out" 2> "$work/err"
status=$?
read -r seconds kb < <(tail -n 1 "$work/time")
summary=$(grep -E "reductions? together|1 reduction:|no set of reductions" "$work/out" | head -n 1)
echo "$(basename "$net") build=$build [${goal[*]} $*] ${seconds} s $((kb / 1024)) MB status=$status: $summary"
