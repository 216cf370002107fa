#!/usr/bin/env bash
# Runs two builds of vexil-apply on the shipped examples and the corpus and
# compares standard output, error stream and exit status run by run; prints
# each run that differs and a total, and exits 1 when any differs.
#
#   tools/apply/compare.sh OLD_BUILD_DIR NEW_BUILD_DIR
#
# Runs: --net on every example and corpus prefix file ($CORPUS, default
# ../shared/corpus beside the work tree); on every example STG, with the
# reductions the old build's vexil lists for it: all of them applied, --check
# on them, and --effects with --pairs in the three formats; on the net of each
# corpus controller that the old build writes, with the first 20 reductions of
# its expected list: applied, --check of the first 3 and --effects, both with
# at most 20000 states. A run that the old build ends at that limit, where a
# newer build computes on BDDs, is skipped and counted.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
old=$(cd "${1:?old build directory}" && pwd)
new=$(cd "${2:?new build directory}" && pwd)
corpus=${CORPUS:-$root/../shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=0 differ=0 skipped=0

compare() {  # LABEL ARGS...: one run of each build
  local label=$1 b
  shift
  for b in old new; do
    local dir=$old
    [ $b = new ] && dir=$new
    (cd "$work" && "$dir/vexil-apply" "$@" > "$work/$b.out" 2> "$work/$b.err" < /dev/null)
    echo $? > "$work/$b.status"
    # An old build without BDDs stops at the explicit limit where a new one goes on: nothing to compare.
    if [ $b = old ] && grep -q 'states (--max-states)$' "$work/old.err"; then
      skipped=$((skipped + 1))
      return
    fi
  done
  runs=$((runs + 1))
  if ! cmp -s "$work/old.out" "$work/new.out" || ! cmp -s "$work/old.err" "$work/new.err" ||
     ! cmp -s "$work/old.status" "$work/new.status"; then
    differ=$((differ + 1))
    echo "differs: $label"
  fi
}

for m in "$root"/examples/*.mci "$corpus"/*.mci; do
  [ -f "$m" ] && compare "--net $(basename "$m")" --net "$m"
done
for g in "$root"/examples/*.g; do
  name=$(basename "$g" .g)
  "$old/vexil" "${g%.g}.mci" > "$work/$name.list" 2> /dev/null
  [ -s "$work/$name.list" ] || continue
  compare "$name apply" "$g" --from "$work/$name.list"
  compare "$name check" "$g" --from "$work/$name.list" --check -o /dev/null
  for format in table csv json; do
    compare "$name effects $format" "$g" --effects --from "$work/$name.list" --pairs 8 --sort states --format $format
  done
done
for m in "$corpus"/*.mci; do
  [ -f "$m" ] || continue
  name=$(basename "$m" .mci)
  "$old/vexil-apply" --net "$m" -o "$work/$name.g" 2> /dev/null || continue
  head -20 "${m%.mci}.stdout" > "$work/$name.list" 2> /dev/null
  [ -s "$work/$name.list" ] || continue
  head -3 "$work/$name.list" > "$work/$name.three"
  compare "corpus $name apply" "$work/$name.g" --from "$work/$name.list"
  compare "corpus $name check" "$work/$name.g" --from "$work/$name.three" --check --max-states 20000 -o /dev/null
  compare "corpus $name effects" "$work/$name.g" --effects --from "$work/$name.list" --max-states 20000 --format csv
done
echo "$runs runs, $differ differ, $skipped skipped (above the old build's explicit limit)"
[ $differ -eq 0 ]
