#!/usr/bin/env bash
# Replays the committed fuzz corpora through the programs of a normal build:
# the prefix files through vexil, the STGs through vexil-unfold. Fails when a
# run crashes, hangs (REPLAY_TIMEOUT seconds, default 60) or ends with a status
# other than 0, 1 or 2; prints one line per such input. REPLAY_JOBS runs at
# once (default 4).
#
#   tools/fuzz/replay.sh VEXIL VEXIL_UNFOLD
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: tools/fuzz/replay.sh VEXIL VEXIL_UNFOLD" >&2
  exit 2
fi
vexil=$1 unfold=$2
limit=${REPLAY_TIMEOUT:-60}
# A sanitizer report must not pass for status 1.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86
export UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=86
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The input kind of every target, as tools/fuzz/run.sh declares it.
declare -A kindOf=()
while read -r t k; do kindOf[$t]=$k; done < <(
  grep -o '\[[a-z_]*\]=[a-z]*' <(grep '^declare -A seedsOf=' "$root/tools/fuzz/run.sh") |
    sed 's/^\[\(.*\)\]=\(.*\)$/\1 \2/')

# replayOne KIND PATH: one run; prints FAIL and says why when it fails.
replayOne() {
  local status why found tmp=$work/$BASHPID
  if [ "$1" = prefix ]; then
    timeout -k 5 "$limit" "$vexil" "$2" > /dev/null 2> "$tmp.err" < /dev/null
  else
    timeout -k 5 "$limit" "$unfold" "$2" "$tmp.mci" > /dev/null 2> "$tmp.err" < /dev/null
  fi
  status=$?
  if [ "$status" -gt 2 ]; then
    case $status in 124|137) why="no end within $limit s" ;; *) why="status $status" ;; esac
    found=$(grep -m1 -E 'ERROR|runtime error' "$tmp.err")
    echo "replay: ${2#"$root"/tools/fuzz/corpus/}: $why${found:+: $found}" >&2
    echo FAIL
  fi
  rm -f "$tmp.err" "$tmp.mci"
}
export -f replayOne
export vexil unfold limit work root

failed=0
: > "$work/list"
for dir in "$root"/tools/fuzz/corpus/*/; do
  t=$(basename "$dir")
  kind=${kindOf[$t]:-}
  if [ "$kind" != prefix ] && [ "$kind" != g ]; then
    echo "replay: $t: unknown input kind" >&2
    failed=$((failed + 1))
    continue
  fi
  for input in "$dir"*; do
    [ -f "$input" ] && printf '%s\0%s\0' "$kind" "$input" >> "$work/list"
  done
done
runs=$(tr -cd '\0' < "$work/list" | wc -c)
runs=$((runs / 2))
failed=$((failed + $(xargs -0 -n 2 -P "${REPLAY_JOBS:-4}" bash -c 'replayOne "$@"' _ < "$work/list" | grep -c FAIL)))
echo "replay: $runs inputs, $failed failed"
[ "$failed" -eq 0 ] && [ "$runs" -gt 0 ]
