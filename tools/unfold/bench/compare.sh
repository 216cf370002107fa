#!/usr/bin/env bash
# Runs two builds of vexil-unfold on every .g input and compares the written
# prefix files with cmp, and the error streams and exit statuses; prints each
# input that differs and a total, and exits 1 when any differs.
#
#   tools/unfold/bench/compare.sh OLD_UNFOLD NEW_UNFOLD
#
# Inputs: examples/*.g, every family of family.sh at the sizes of run.sh and
# of bench/families.sh, and the fuzz corpus tools/fuzz/corpus/unfold.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
old=$(realpath "${1:?old vexil-unfold}")
new=$(realpath "${2:?new vexil-unfold}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/bench/families.sh"

inputs=()
for g in "$root"/examples/*.g; do inputs+=("$g"); done
mkdir -p "$work/family"
runs=("handshakes 1000" "handshakes 4000" "handshakes 12500" "pipeline 100" "pipeline 200" "pipeline 316"
      "mutex 1000" "mutex 4000" "mutex 12500")
for kind in "${families[@]}"; do
  for n in ${sizes[$kind]}; do runs+=("$kind $n"); done
done
for run in "${runs[@]}"; do
  set -- $run
  g="$work/family/$1-$2.g"
  "$here/family.sh" "$1" "$2" > "$g"
  inputs+=("$g")
done
for g in "$root"/tools/fuzz/corpus/unfold/*; do inputs+=("$g"); done

# Both builds see the input under the same name, so that messages match.
differ=0 total=0
for g in "${inputs[@]}"; do
  total=$((total + 1))
  cp "$g" "$work/in.g"
  for side in old new; do
    rm -f "$work/$side.mci"
    exe=$old; [ $side = new ] && exe=$new
    (cd "$work" && "$exe" in.g "$side.mci" > "$side.out" 2> "$side.err"; echo $? > "$side.status")
    sed -i "s/$side\.mci/OUT/g" "$work/$side.err"
  done
  same=1
  for f in out err status; do cmp -s "$work/old.$f" "$work/new.$f" || same=0; done
  if [ -f "$work/old.mci" ] || [ -f "$work/new.mci" ]; then
    cmp -s "$work/old.mci" "$work/new.mci" || same=0
  fi
  if [ $same = 0 ]; then
    differ=$((differ + 1))
    echo "differs: ${g#$root/}"
  fi
done
echo "$((total - differ)) same, $differ differ of $total inputs"
[ $differ = 0 ]
