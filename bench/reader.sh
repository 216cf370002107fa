#!/usr/bin/env bash
# Peak memory (maximum resident set, GNU time) and whole-process time of vexil
# on inputs that stress the prefix reader, for one or more builds:
#
#   bench/reader.sh VEXIL [VEXIL...]      e.g. bench/reader.sh OLD/vexil build/vexil
#
# empty-names  a 1 MB file of 1,000,000 empty transition names (no events)
# zeros-pipe   64 MiB of zeros through a pipe (an empty prefix, then more zeros)
# big-counts   a pipe claiming 2^30 conditions and holding none
# pipeline     examples/pipeline.mci, the start-up figure
# Each run has a 60 s limit and 2 GiB of address space; the table gives peak
# KB, seconds and exit status per build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "bench: needs GNU time (apt-get install time)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work/empty-names.mci" <<'EOF'
import struct, sys
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack("<7I", 0, 0, 0, 0, 0, 1000000, 0) + b"\0" + b"\0" * 1000000)
EOF

# run NAME VEXIL: one line "peak_kb seconds status"
run() {
  local name=$1 vexil=$2 cmd
  case $name in
    empty-names) cmd="exec \"\$0\" $work/empty-names.mci" ;;
    zeros-pipe) cmd="head -c 67108864 /dev/zero | exec \"\$0\" /dev/stdin" ;;
    big-counts) cmd="printf '\\0\\0\\0\\100' | exec \"\$0\" /dev/stdin" ;;
    *) cmd="exec \"\$0\" $root/examples/pipeline.mci" ;;
  esac
  local status=0
  timeout 60 /usr/bin/time -f '%M %e' -o "$work/time" sh -c "ulimit -v 2097152 && $cmd" "$vexil" \
    > /dev/null 2>&1 || status=$?
  echo "$(tail -1 "$work/time") $status"
}

inputs=(pipeline empty-names zeros-pipe big-counts)
printf '| input |'; for v in "$@"; do printf ' %s peak KB | s | status |' "$v"; done; echo
printf '|---|'; for _ in "$@"; do printf '%s' '---:|---:|---:|'; done; echo
for i in "${inputs[@]}"; do
  printf '| %s |' "$i"
  for v in "$@"; do
    read -r kb s status < <(run "$i" "$(cd "$(dirname "$v")" && pwd)/$(basename "$v")")
    printf ' %s | %s | %s |' "$kb" "$s" "$status"
  done
  echo
done
