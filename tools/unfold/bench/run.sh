#!/usr/bin/env bash
# Times vexil-unfold on the scalable families of family.sh, up to prefixes of
# about 100,000 events, and prints one line per run: family, size, prefix
# size, wall and user time and peak memory (GNU time's maximum resident set).
#
#   tools/unfold/bench/run.sh [path/to/vexil-unfold]    (default: build/vexil-unfold)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
unfold=${1:-$here/../../../build/vexil-unfold}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=("handshakes 1000" "handshakes 4000" "handshakes 12500" "handshakes 25000"
      "pipeline 100" "pipeline 200" "pipeline 316" "pipeline 447"
      "mutex 1000" "mutex 4000" "mutex 12500" "mutex 25000")
printf '%-11s %6s  %-45s %8s %8s %9s\n' family n prefix seconds user "peak MB"
for run in "${runs[@]}"; do
  set -- $run
  "$here/family.sh" "$1" "$2" > "$work/net.g"
  /usr/bin/time -f '%e %U %M' -o "$work/time" "$unfold" "$work/net.g" "$work/net.mci" 2> "$work/err" || true
  read -r seconds user kilobytes < <(tail -1 "$work/time")
  prefix=$(grep -o 'Prefix: .*' "$work/err" | sed 's/Prefix: //' || true)
  [ -n "$prefix" ] || prefix=$(grep -v '^$' "$work/err" | tail -1)
  printf '%-11s %6s  %-45s %8s %8s %9d\n' "$1" "$2" "$prefix" "$seconds" "$user" $((kilobytes / 1024))
done
