#!/usr/bin/env bash
# Runs two builds of vexil on every input and compares their standard output,
# error stream and exit status input by input; prints one line per input and a
# total, and exits 1 when any input differs or timed out (0 when all agree).
#
#   tools/compare-builds.sh [options] OLD_VEXIL NEW_VEXIL
#
# Inputs, in this order:
#   corpus/NAME.mci      the corpus of real controllers ($CORPUS, default
#                        ../shared/corpus beside the work tree; skipped when absent)
#   examples/NAME.mci    the shipped prefix files
#   examples/NAME.g      the shipped STGs, unfolded once with vexil-unfold
#   family/KIND-N        the bench families at the sizes bench/run.sh runs
#   fuzz/TARGET/HASH     the committed fuzz corpora of the targets that read
#                        prefix files
# By default the two largest corpus files and the family members above the
# quick sizes of bench/families.sh are left out (each takes the reference
# build longer than a few seconds); --full runs them too.
#
# Options:
#   -a, --new-args ARGS   extra arguments for the new build, split at spaces
#                         and put before the path (e.g. -a "-j 4")
#   --old-args ARGS       the same for the old build
#   -m, --mask-xor        replace the figures of the " XOR set tree: nodes=..."
#                         lines by '#' in both error streams before comparing
#   -t, --timeout SECS    time limit per run (default 300); a run that hits
#                         it counts as a difference
#   -P, --parallel N      inputs compared at once (default 4)
#   -u, --unfold PATH     the vexil-unfold that unfolds the .g inputs (default:
#                         the one beside OLD_VEXIL, else build/vexil-unfold)
#   -k, --keep DIR        keep both builds' outputs of every differing input
#                         in DIR/LABEL/{old,new}.{out,err,status}
#   --full                also the largest corpus files and family members
#   --only GROUP          one group of inputs: corpus, examples, family, fuzz,
#                         or bench (the large timing inputs, never by default)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

newArgs="" oldArgs="" mask=0 timeout=300 parallel=4 unfold="" keep="" full=0 only=""
while [ $# -gt 0 ]; do
  case $1 in
    -a|--new-args) newArgs=${2?}; shift 2 ;;
    --old-args) oldArgs=${2?}; shift 2 ;;
    -m|--mask-xor) mask=1; shift ;;
    -t|--timeout) timeout=${2?}; shift 2 ;;
    -P|--parallel) parallel=${2?}; shift 2 ;;
    -u|--unfold) unfold=${2?}; shift 2 ;;
    -k|--keep) keep=${2?}; shift 2 ;;
    --full) full=1; shift ;;
    --only) only=${2?}; shift 2 ;;
    -h|--help) usage ;;
    --) shift; break ;;
    -*) echo "compare-builds: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || usage
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
old=$(abs "$1") new=$(abs "$2")
for b in "$old" "$new"; do
  [ -x "$b" ] || { echo "compare-builds: $b is not an executable" >&2; exit 2; }
done
[[ $timeout =~ ^[0-9]+$ && $parallel =~ ^[1-9][0-9]*$ ]] || usage
case $only in ""|corpus|examples|family|fuzz|bench) ;; *) usage ;; esac
if [ -z "$unfold" ]; then
  unfold=$(dirname "$old")/vexil-unfold
  [ -x "$unfold" ] || unfold=$root/build/vexil-unfold
fi
[ -n "$keep" ] && { mkdir -p "$keep" && keep=$(abs "$keep"); }
corpus=${CORPUS:-$root/../shared/corpus}
benchInputs=${BENCH_INPUTS:-$root/../shared/bench-inputs}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/res"
list=$work/inputs    # one "LABEL<TAB>PATH" line per input
groups=${only:-corpus examples family fuzz}
# shellcheck source=tools/inputs.sh
source "$root/tools/inputs.sh"
collectInputs compare-builds
[ ${#skipped[@]} -eq 0 ] ||
  echo "compare-builds: left out without --full: ${skipped[*]}" >&2
total=$(wc -l < "$list")
[ "$total" -gt 0 ] || { echo "compare-builds: no inputs" >&2; exit 2; }

# compareOne INDEX: runs both builds on input INDEX of the list, writes
# "same", "different (WHAT)" or "timeout (WHICH)" to res/INDEX and prints it.
compareOne() {
  local line label path dir b args status verdict what=() late=()
  line=$(sed -n "$1p" "$list")
  label=${line%%$'\t'*} path=${line#*$'\t'}
  dir=$work/run/$1
  mkdir -p "$dir"
  for b in old new; do
    if [ $b = old ]; then args=$oldArgs; else args=$newArgs; fi
    status=0
    # shellcheck disable=SC2086 # the extra arguments are split on purpose
    timeout -k 5 "$timeout" "${!b}" $args "$path" > "$dir/$b.out" 2> "$dir/$b.err" < /dev/null ||
      status=$?
    echo "$status" > "$dir/$b.status"
    [ "$status" -eq 124 ] || [ "$status" -eq 137 ] && late+=("$b")
    if [ "$mask" -eq 1 ]; then
      sed -E -i 's#^( XOR set tree: nodes=)[0-9]+(, optimised/non-optimised weight=)[0-9]+/[0-9]+=.*$#\1\#\2\#/\#=\##' \
        "$dir/$b.err"
    fi
  done
  cmp -s "$dir/old.out" "$dir/new.out" || what+=(stdout)
  cmp -s "$dir/old.err" "$dir/new.err" || what+=(stderr)
  cmp -s "$dir/old.status" "$dir/new.status" ||
    what+=("status $(cat "$dir/old.status")/$(cat "$dir/new.status")")
  if [ ${#late[@]} -gt 0 ]; then
    verdict="timeout (${late[*]})"
  elif [ ${#what[@]} -gt 0 ]; then
    verdict=$(printf ', %s' "${what[@]}")
    verdict="different (${verdict#, })"
  else
    verdict=same
  fi
  if [ "$verdict" != same ] && [ -n "$keep" ]; then
    mkdir -p "$keep/$label" && cp "$dir"/* "$keep/$label/"
  fi
  rm -rf "$dir"
  echo "$verdict" > "$work/res/$1"
  printf '%-10s %s\n' "${verdict%% *}" "$label${verdict#"${verdict%% *}"}"
}
export -f compareOne
export list work old new oldArgs newArgs mask timeout keep

seq "$total" | xargs -P "$parallel" -I{} bash -c 'compareOne "$@"' _ {}

same=$(grep -lx same "$work"/res/* 2> /dev/null | wc -l)
timedOut=$(grep -l '^timeout' "$work"/res/* 2> /dev/null | wc -l)
done_=$(ls "$work/res" | wc -l)
differ=$((done_ - same - timedOut))
echo "total: $total inputs, $same same, $differ different, $timedOut timed out$([ "$done_" -eq "$total" ] || echo ", $((total - done_)) not run")"
[ "$same" -eq "$total" ]
