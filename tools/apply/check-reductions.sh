#!/usr/bin/env bash
# Applies every reduction vexil lists for the shipped examples and the corpus
# controllers, one at a time, and runs vexil-apply --check on each. A check
# whose BDDs are above the node limit leaves starvation undecided: counted
# apart, not as a failure.
#   tools/apply/check-reductions.sh [BUILD_DIR] [SAMPLE]
# Lists longer than SAMPLE (default 500; 0 = no limit) are checked on a fixed
# random sample of SAMPLE lines. The corpus holds prefix files only: the net
# checked there is the one rebuilt from the prefix (vexil-apply --net).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
sample=${2:-500}
corpus=${CORPUS:-$root/../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # name net.g prefix.mci
  local name=$1 net=$2 prefix=$3 list=$work/$1.list
  "$build/vexil" "$prefix" >"$list" 2>/dev/null || true
  local total
  total=$(wc -l <"$list")
  [ "$total" -eq 0 ] && { printf '%-28s %6s\n' "$name" "none"; return; }
  if [ "$sample" -gt 0 ] && [ "$total" -gt "$sample" ]; then
    shuf -n "$sample" --random-source=<(yes) "$list" >"$list.s" && mv "$list.s" "$list"
  fi
  local start end failed undecided
  start=$(date +%s.%N)
  # shellcheck disable=SC2016
  xargs -d '\n' -P 4 -n 1 bash -c 'set -o pipefail; out=$("$0" "$1" "$2" --check -o /dev/null 2>&1 >/dev/null) &&
    exit 0; case $out in *"starvation not checked"*) echo "undecided: $2" ;; *) echo "failed: $2" ;; esac' \
    "$build/vexil-apply" "$net" <"$list" >"$work/$name.failed"
  end=$(date +%s.%N)
  failed=$(grep -c '^failed' "$work/$name.failed" || true)
  undecided=$(grep -c '^undecided' "$work/$name.failed" || true)
  printf '%-28s %6d of %6d checked, %d failed, %d undecided, %.1f s\n' "$name" "$(wc -l <"$list")" "$total" \
    "$failed" "$undecided" "$(echo "$end - $start" | bc)"
  grep '^failed' "$work/$name.failed" | sed 's/^/    /' || true
  [ "$failed" -eq 0 ] || status=1
}

status=0
for g in "$root"/examples/*.g; do
  name=$(basename "$g" .g)
  [ -f "$root/examples/$name.mci" ] && check "$name" "$g" "$root/examples/$name.mci"
done
if [ -d "$corpus" ]; then
  for prefix in "$corpus"/*.mci; do
    name=$(basename "$prefix" .mci)
    if "$build/vexil-apply" --net "$prefix" -o "$work/$name.g" 2>/dev/null; then
      check "$name" "$work/$name.g" "$prefix"
    else
      printf '%-28s %6s\n' "$name" "no .g (labels outside the format)"
    fi
  done
fi
exit $status
