#!/usr/bin/env bash
# Times vexil-unfold on the scalable families of family.sh, up to prefixes of
# about 50,000 events, and prints one line per run: family, size, prefix size,
# wall time and peak memory.
#
#   tools/unfold/bench/run.sh [path/to/vexil-unfold]    (default: build/vexil-unfold)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
unfold=${1:-$here/../../../build/vexil-unfold}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

runs=("handshakes 1000" "handshakes 4000" "handshakes 12500"
      "pipeline 100" "pipeline 200" "pipeline 316"
      "mutex 1000" "mutex 4000" "mutex 12500")
printf '%-11s %6s  %-45s %8s %9s\n' family n prefix seconds "peak MB"
for run in "${runs[@]}"; do
  set -- $run
  "$here/family.sh" "$1" "$2" > "$work/net.g"
  /usr/bin/time -f '%e %M' -o "$work/time" "$unfold" "$work/net.g" "$work/net.mci" 2> "$work/err"
  read -r seconds kilobytes < "$work/time"
  prefix=$(grep -o 'Prefix: .*' "$work/err" | sed 's/Prefix: //')
  printf '%-11s %6s  %-45s %8s %9d\n' "$1" "$2" "$prefix" "$seconds" $((kilobytes / 1024))
done
