#!/usr/bin/env bash
# Differential check of one build's programs against themselves: on many STGs,
# the answers that must agree are compared, and every program also runs under
# a sanitizer build when one is given. Prints each disagreement, a count of
# inputs and comparisons, and exits 1 when any comparison failed.
#
#   tools/crosscheck.sh [options] BUILD_DIR
#
# Inputs: the shipped examples (.g, and the .mci files through vexil-apply
# --net), the families of tools/unfold/bench/family.sh at sizes 1 to 4, the .g
# files of the unfold fuzz corpus, the prefix files of the other fuzz corpora
# (vexil only), and random STGs written by tools/random-stg.awk (labelled by
# seed: awk -v seed=S -f tools/random-stg.awk writes one again). Each STG is
# unfolded (at most --max-events events); on its prefix:
#   vexil        default threads, -j 1 and --enumerator=sat: stdout, stderr and
#                status byte for byte; vexil on the .g itself against
#                vexil-unfold then vexil; --delay of one delayed transition
#                against the lines of the full list that delay it, --signals
#                against those that delay no dummy; the net of
#                the prefix (vexil-apply --net) unfolded again: the same sets
#   vexil-apply  for a few listed reductions and a few made up from their
#                parts: --check with and without --max-states 1 (the method
#                words aside), --effects (CSV) the same and with -j 1,
#                --effects --pairs with -j 1 and the default; the check column
#                of --effects against the lines of --check; the first listed
#                reduction applied (-o), the reduced net's states against the
#                'after' figure of its row, and the reduced net checked again
#                as an input of its own; every listed reduction passes --check
#                (all of them for lists of at most 60)
#   sanitizers   with -a, the same runs of vexil-unfold, vexil and vexil-apply
#                in that build: same bytes, no sanitizer report
#
# Options:
#   -a, --asan DIR        a build with -DVEXIL_SANITIZE=ON (a Debug one also
#                         runs the asserts)
#   -n, --random N        random STGs (default 300), seeds from -s on
#   -s, --seed S          first seed (default 1)
#   -z, --size K          size of the random STGs (default 1; 3 gives prefixes
#                         of hundreds of events and thousands of reductions)
#   -e, --max-events N    unfolding limit per STG (default 3000)
#   -t, --timeout SECS    limit per run (default 60); a run that hits it is
#                         named and counted apart, not as a disagreement
#   -P, --parallel N      inputs at once (default 4)
#   -k, --keep DIR        keep the files of each failed comparison in DIR
#   --only GROUP          examples, family, fuzz, prefix or random
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  sed -n '2,/^set -uo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
  exit 2
}

asan="" random=300 size=1 seed=1 maxEvents=3000 timeout=60 parallel=4 keep="" only=""
while [ $# -gt 0 ]; do
  case $1 in
    -a|--asan) asan=$(cd "${2?}" && pwd); shift 2 ;;
    -n|--random) random=${2?}; shift 2 ;;
    -s|--seed) seed=${2?}; shift 2 ;;
    -z|--size) size=${2?}; shift 2 ;;
    -e|--max-events) maxEvents=${2?}; shift 2 ;;
    -t|--timeout) timeout=${2?}; shift 2 ;;
    -P|--parallel) parallel=${2?}; shift 2 ;;
    -k|--keep) mkdir -p "${2?}" && keep=$(cd "$2" && pwd); shift 2 ;;
    --only) only=${2?}; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "crosscheck: unknown option $1" >&2; usage ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || usage
build=$(cd "$1" && pwd) || exit 2
for p in vexil vexil-unfold vexil-apply; do
  [ -x "$build/$p" ] || { echo "crosscheck: no $p in $build" >&2; exit 2; }
  [ -z "$asan" ] || [ -x "$asan/$p" ] || { echo "crosscheck: no $p in $asan" >&2; exit 2; }
done
case $only in ""|examples|family|fuzz|prefix|random) ;; *) usage ;; esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/res"
list=$work/inputs  # LABEL<TAB>PATH, a .g or a prefix file
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }
add() { printf '%s\t%s\n' "$1" "$2" >> "$list"; }
: > "$list"
if want examples; then
  for g in "$root"/examples/*.g; do add "examples/$(basename "$g")" "$g"; done
  for m in "$root"/examples/*.mci; do add "examples/$(basename "$m")" "$m"; done
fi
if want family; then
  for f in handshakes pipeline mutex ring choice cycles modes options chain sequence fan; do
    for n in 1 2 3 4; do
      [ "$f" = ring ] && [ "$n" -lt 3 ] && continue
      bash "$root/tools/unfold/bench/family.sh" "$f" "$n" > "$work/in/$f-$n.g" && add "family/$f-$n.g" "$work/in/$f-$n.g"
    done
  done
fi
if want fuzz; then
  for g in "$root"/tools/fuzz/corpus/unfold/*; do add "fuzz/unfold/$(basename "$g")" "$g"; done
fi
if want prefix; then
  for t in prefix_reader whole_run; do
    for m in "$root/tools/fuzz/corpus/$t"/*; do add "fuzz/$t/$(basename "$m")" "$m"; done
  done
fi
if want random; then
  for ((s = seed; s < seed + random; s++)); do
    awk -v seed="$s" -v size="$size" -f "$root/tools/random-stg.awk" > "$work/in/random-$s.g" &&
      add "random/$([ "$size" = 1 ] || echo "size$size/")$s.g" "$work/in/random-$s.g"
  done
fi

# run NAME PROGRAM ARGS...: one run in the current directory, into NAME.out,
# NAME.err and NAME.status; a run that times out leaves NAME.late.
run() {
  local name=$1 status=0
  shift
  timeout -k 5 "$timeout" "$@" > "$name.out" 2> "$name.err" < /dev/null || status=$?
  echo "$status" > "$name.status"
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then touch "$name.late"; fi
}

# Each comparison appends "pass NAME", "FAIL NAME LABEL: WHY" or "late NAME
# LABEL" to res.
note() { echo "$*" >> "$res"; }
failed() {  # NAME WHY FILES...: a failed comparison, its files kept
  local name=$1 why=$2
  shift 2
  note "FAIL $name $label: $why"
  if [ -n "$keep" ]; then
    local d
    d=$keep/$(echo "$label" | tr '/' '_')/$name
    mkdir -p "$d" && cp "$@" "$d/" 2> /dev/null
    cp "$input" "$d/" 2> /dev/null
  fi
}
# same NAME A B: runs A and B (file stems) agree on stdout, stderr and status.
same() {
  local name=$1 a=$2 b=$3 what=""
  if [ -e "$a.late" ] || [ -e "$b.late" ]; then note "late $name $label"; return; fi
  cmp -s "$a.out" "$b.out" || what+=" stdout"
  cmp -s "$a.err" "$b.err" || what+=" stderr"
  cmp -s "$a.status" "$b.status" || what+=" status $(cat "$a.status")/$(cat "$b.status")"
  if [ -z "$what" ]; then note "pass $name"; else failed "$name" "${what# }" "$a".* "$b".*; fi
}
# sane NAME STEM: a sanitizer run ended without a report and with status 0 to 2.
sane() {
  local status
  status=$(cat "$2.status")
  if grep -q -e 'ERROR: AddressSanitizer' -e 'ERROR: LeakSanitizer' -e 'runtime error:' -e 'Assertion .* failed' "$2.err" ||
     [ "$status" -gt 2 ] && [ ! -e "$2.late" ]; then
    failed "$1" "sanitizer or status $status" "$2".*
  fi
}
# unmethod STEM: the check lines with the method words made equal, each
# firing sequence and the places of a deadlock replaced by their number (the
# two methods find sequences as short, not always the same ones) and the way
# into a cycle dropped (the BDDs take the shortest cycle through the first
# state on one, not the nearest cycle), the sequence to an unsafe firing
# dropped (only the state graph gives one), the line that says BDDs were used
# dropped.
unmethod() {
  sed -E 's/ \(state graph, ([0-9]+) (states?)\)$/ (BDDs, \1 \2)/; /: the state graph has more than [0-9]+ states \(--max-states\)/d' "$1.err" |
    perl -pe 's/\(marked: ([^()]*)\)/"(marked: <" . scalar(split(" ", $1)) . ">)"/ge;
      s/ \(then [^()]* for ever\)/ (then a cycle)/g;
      s/(can put a second token in place \S+) after .*$/$1/;
      s/(after) ([^(),]+?)(?= \(|,)/"$1 <" . scalar(split(" ", $2)) . ">"/ge' > "$1.err.m"
  mv "$1.err.m" "$1.err"
}

# labelsOf G: the labels of the transitions of the STG G, as vexil prints them.
labelsOf() {
  awk '
    /^\.(inputs|outputs|internal|dummy)/ { for (i = 2; i <= NF; i++) type[$i] = $1 }
    /^\.graph/ { graph = 1; next }
    /^\./ { graph = 0 }
    graph {
      sub(/#.*/, "")
      for (i = 1; i <= NF; i++) {
        w = $i; s = w; sub(/[+-](\/[0-9]+)?$/, "", s)
        if (type[w] == ".dummy") label["d." w] = 1
        else if (s != w && type[s] == ".inputs") label["i." w] = 1
        else if (s != w && type[s] == ".outputs") label["O." w] = 1
        else if (s != w && type[s] == ".internal") label["I." w] = 1
      }
    }
    END { for (l in label) print l }' "$1" | sort
}

# applyChecks: vexil-apply on the STG $g with reductions from v.out.
applyChecks() {
  local n listed=() made=() random=() i s t r labels
  mapfile -t all < v.out
  n=${#all[@]}
  # Up to four listed reductions spread over the list, and up to three made up
  # from the set of one and the delayed transition of another, the token flipped.
  if [ "$n" -gt 0 ]; then
    for i in 0 $((n / 3)) $((2 * n / 3)) $((n - 1)); do
      [[ " ${listed[*]-} " == *" ${all[$i]} "* ]] || listed+=("${all[$i]}")
    done
  fi
  for ((i = 0; i < 3 && n > 1; i++)); do
    r=${all[$(((i * 7 + 1) % n))]} s=${r%% -*} t=${all[$(((i * 5 + n / 2) % n))]##* }
    if [[ $r == *" --> "* ]]; then made+=("$s -1-> $t"); else made+=("$s --> $t"); fi
  done
  # Up to three of random transitions of the net, listed or not.
  mapfile -t labels < <(labelsOf "$g")
  RANDOM=$(echo "$label" | cksum | cut -d" " -f1)
  for ((i = 0; i < 3 && ${#labels[@]} > 1; i++)); do
    t=${labels[$((RANDOM % ${#labels[@]}))]} s=${labels[$((RANDOM % ${#labels[@]}))]}
    r=${labels[$((RANDOM % ${#labels[@]}))]}
    [[ $t == i.* || $s == "$t" ]] && continue
    [ $((RANDOM % 2)) = 0 ] && [ "$r" != "$s" ] && s="{$s,$r}"
    if [ $((RANDOM % 2)) = 0 ]; then random+=("$s --> $t"); else random+=("$s -1-> $t"); fi
  done
  [ $((${#listed[@]} + ${#random[@]})) -gt 0 ] || return 0
  local set name
  for set in listed made random; do
    local -n red=$set
    [ ${#red[@]} -gt 0 ] || continue
    run "$set.check" "$build/vexil-apply" "$g" --check "${red[@]}"
    run "$set.check1" "$build/vexil-apply" "$g" --check --max-states 1 "${red[@]}"
    unmethod "$set.check" && unmethod "$set.check1"
    same "apply-check-bdd-$set" "$set.check" "$set.check1"
    # Every reduction vexil lists passes the check on its own.
    if [ $set = listed ] && [ ! -e listed.check.late ]; then
      local bad=""
      for r in "${listed[@]}"; do
        awk -v r="$r: safe, no new deadlock, ${r##* } occurs, never starved (" \
          'index($0, r) == 1 { found = 1 } END { exit !found }' listed.check.err || bad+=" '$r'"
      done
      if [ -z "$bad" ]; then note "pass listed-passes-check"; else failed listed-passes-check "fails:$bad" listed.check.*; fi
    fi
    if [ -n "$asan" ]; then
      for name in check check1; do
        local args=(--check)
        [ $name = check1 ] && args+=(--max-states 1)
        run "$set.$name.san" "$asan/vexil-apply" "$g" "${args[@]}" "${red[@]}"
        sane "asan-apply-$name-$set" "$set.$name.san"
        unmethod "$set.$name.san"
        same "asan-apply-$name-$set" "$set.$name" "$set.$name.san"
      done
    fi
  done
  # Every reduction of a short list passes the check on its own.
  if [ "$n" -gt 4 ] && [ "$n" -le 60 ]; then
    run every "$build/vexil-apply" "$g" --check "${all[@]}"
    if [ -e every.late ]; then note "late every-listed-passes-check $label"
    else
      local bad=0
      for r in "${all[@]}"; do
        awk -v r="$r: safe, no new deadlock, ${r##* } occurs, never starved (" \
          'index($0, r) == 1 { found = 1 } END { exit !found }' every.err || bad=$((bad + 1))
      done
      if [ "$bad" = 0 ]; then note "pass every-listed-passes-check"
      else failed every-listed-passes-check "$bad of $n fail" every.*; fi
    fi
  fi
  # --effects on the listed and made-up reductions together and on the random
  # ones apart, so that a malformed one does not hide the others.
  local group=("${listed[@]}" "${made[@]}") e
  for set in main random; do
    [ $set = random ] && group=("${random[@]}")
    [ ${#group[@]} -gt 0 ] || continue
    e=eff.$set
    run "$e" "$build/vexil-apply" "$g" --effects --format csv "${group[@]}"
    run "$e.1" "$build/vexil-apply" "$g" --effects --format csv --max-states 1 "${group[@]}"
    run "$e.j" "$build/vexil-apply" "$g" --effects --format csv -j 1 "${group[@]}"
    same apply-effects-j1 "$e" "$e.j"
    for s in out err status; do cp "$e.$s" "$e.m.$s"; done
    unmethod "$e.1" && unmethod "$e.m"
    same apply-effects-bdd "$e.m" "$e.1"
    run "$e.p" "$build/vexil-apply" "$g" --effects --pairs 6 "${group[@]}"
    run "$e.pj" "$build/vexil-apply" "$g" --effects --pairs 6 -j 1 "${group[@]}"
    same apply-pairs-j1 "$e.p" "$e.pj"
    if [ -n "$asan" ]; then
      run "$e.san" "$asan/vexil-apply" "$g" --effects --format csv "${group[@]}"
      sane asan-apply-effects "$e.san" && same asan-apply-effects "$e" "$e.san"
      run "$e.1.san" "$asan/vexil-apply" "$g" --effects --format csv --max-states 1 "${group[@]}"
      sane asan-apply-effects-bdd "$e.1.san" && unmethod "$e.1.san" && same asan-apply-effects-bdd "$e.1" "$e.1.san"
      run "$e.p.san" "$asan/vexil-apply" "$g" --effects --pairs 6 "${group[@]}"
      sane asan-apply-pairs "$e.p.san" && same asan-apply-pairs "$e.p" "$e.p.san"
    fi
  done

  # The check column of --effects against the lines of --check, reduction by
  # reduction: passes, fails or undecided alike.
  if [ -f eff.main.out ] && [ "$(cat eff.main.status)" = 0 ]; then
    cat listed.check.err made.check.err 2> /dev/null > checks.err
    if awk '
      FNR == NR {
        i = index($0, ": "); if (i == 0) next
        r = substr($0, 1, i - 1); rest = substr($0, i + 2)
        if (rest ~ /starvation not checked/) v = "undecided"
        else if (rest ~ /^safe, no new deadlock, / && rest ~ /, never starved \(/) v = "passes"
        else v = "fails"
        verdict[r] = v; next
      }
      FNR > 1 {
        n = split($0, f, ","); r = f[1]
        for (k = 2; k <= n - 7; k++) r = r "," f[k]
        gsub(/^"|"$/, "", r)
        if ((r in verdict) && verdict[r] != f[n]) { print r ": " f[n] " against " verdict[r]; bad = 1 }
      }
      END { exit bad }' checks.err eff.main.out > checks.diff; then
      note "pass effects-check-column"
    else
      failed effects-check-column "$(head -1 checks.diff)" checks.* eff.main.*
    fi
  fi

  # The first listed reduction applied: the reduced net has the states its row
  # gives after, and is an input of its own.
  [ "$n" -gt 0 ] && [ "$(cat eff.main.status)" = 0 ] || return 0
  run applied "$build/vexil-apply" "$g" "${listed[0]}" -o reduced.g
  if [ "$(cat applied.status)" != 0 ]; then failed apply-o "status $(cat applied.status)" applied.*; return; fi
  local after before
  after=$(awk -F, 'NR == 2 { print $(NF - 5) }' eff.main.out)
  run reff "$build/vexil-apply" reduced.g --effects --format csv "${listed[0]}"
  before=$(awk -F, 'NR == 2 { print $(NF - 6) }' reff.out)
  if [ -e reff.late ]; then note "late apply-reduced-states $label"
  elif [ -n "$after" ] && [ "$after" = "$before" ]; then note "pass apply-reduced-states"
  elif [ -n "$after" ]; then failed apply-reduced-states "after $after, reduced net $before" eff.main.* reff.* reduced.g
  fi
  if [ "$depth" -eq 0 ]; then
    mkdir -p reduced && (cd reduced && depth=1 label=$label+reduced checkStg ../reduced.g)
  fi
}

# setsOf FILE: the lines of vexil's list with the members of each set sorted,
# sorted.
setsOf() {
  perl -pe 's/^\{([^}]*)\}/"{" . join(",", sort split(",", $1)) . "}"/e' "$1" | sort
}

# checkStg G: everything on the STG G, in the current directory.
checkStg() {
  local g=$1
  run u "$build/vexil-unfold" --max-events "$maxEvents" "$g" u.mci
  if [ -n "$asan" ]; then
    run u.san "$asan/vexil-unfold" --max-events "$maxEvents" "$g" u.san.mci
    sane asan-unfold u.san
    sed 's/u\.san\.mci/u.mci/g' u.san.err > u.san.err.m && mv u.san.err.m u.san.err
    same asan-unfold u u.san
    if [ -f u.mci ] && ! cmp -s u.mci u.san.mci; then failed asan-unfold-file "prefix files differ" u.mci u.san.mci; fi
  fi
  [ -e u.late ] && { note "late unfold $label"; return; }
  run vg "$build/vexil" --max-events "$maxEvents" --stg "$g"
  if [ "$(cat u.status)" != 0 ]; then
    # An error of the unfolder: vexil on the .g says the same.
    cp u.err ue.err && cp u.out ue.out && cp u.status ue.status
    same vexil-g-error ue vg
    return
  fi
  checkPrefix u.mci
  [ -e v.late ] && return
  # The .g alone is checked for consistency: its warning comes after the label messages, before the relation.
  local warning
  warning=$(grep -e ': the net is not consistent: ' vg.err)
  { cat u.err; W=$warning perl -0pe 's/(?=\nConcurrency relation: )/\n$ENV{W}\n/ if length $ENV{W}' v.err; } > uv.err
  cp v.out uv.out
  local vstatus
  vstatus=$(cat v.status)
  grep -q '^Warning' uv.err && [ "$vstatus" = 0 ] && vstatus=1
  echo "$vstatus" > uv.status
  same vexil-g uv vg
  # The net of the prefix, as vexil-apply --net writes it, unfolded again: the
  # same reductions. Its transitions may come in another order, and with them
  # the lines and the members of each set.
  if [ "$depth" -eq 0 ] && [ "$(cat v.status)" != 2 ]; then
    run rn "$build/vexil-apply" --net u.mci -o rn.g
    if [ "$(cat rn.status)" = 0 ]; then
      run ru "$build/vexil-unfold" --max-events "$maxEvents" rn.g rn.mci
      run rv "$build/vexil" rn.mci
      if [ -e ru.late ] || [ -e rv.late ]; then note "late net-roundtrip $label"
      elif [ "$(cat ru.status)" = 0 ] && cmp -s <(setsOf v.out) <(setsOf rv.out); then note "pass net-roundtrip"
      else failed net-roundtrip "the prefix's net gives other reductions" v.* rn.g ru.* rv.*
      fi
    fi
  fi
  applyChecks
}

# checkPrefix MCI: vexil's engines and thread counts on one prefix file.
checkPrefix() {
  local m=$1
  run v "$build/vexil" "$m"
  run vj "$build/vexil" -j 1 "$m"
  run vs "$build/vexil" --enumerator=sat "$m"
  same vexil-j1 v vj
  same vexil-sat v vs
  [ -e v.late ] && { note "late vexil $label"; return; }
  if [ -n "$asan" ]; then
    run v.san "$asan/vexil" "$m"
    sane asan-vexil v.san && same asan-vexil v v.san
    run vs.san "$asan/vexil" --enumerator=sat -j 1 "$m"
    sane asan-vexil-sat vs.san && same asan-vexil-sat vs vs.san
  fi
  # --signals: exactly the lines of the full list that delay no dummy.
  if [ "$(cat v.status)" != 2 ] && ! LC_ALL=C grep -q '[^[:print:]]' v.out; then
    run vsig "$build/vexil" -q --signals "$m"
    # Dummies: the d. transitions and those read as dummies for want of a type prefix.
    awk -v tail=' has (no|incorrect) type prefix and will be treated as dummy$' '
      FNR == NR { if ($0 ~ "^Warning: transition .*" tail) { n = $0; sub(/^Warning: transition /, "", n)
                    sub(tail, "", n); dummy[n] = 1 }
                  next }
      { t = $0; while ((i = index(t, "-> ")) > 0) t = substr(t, i + 3); if (substr(t, 1, 2) != "d." && !(t in dummy)) print }
    ' v.err v.out > vsig.want
    if [ -e vsig.late ]; then note "late vexil-signals $label"
    elif cmp -s vsig.out vsig.want && [ "$(cat vsig.status)" = "$(cat v.status)" ]; then note "pass vexil-signals"
    else failed vexil-signals "--signals" vsig.* v.*
    fi
  fi
  # --delay of the transition the middle line delays: exactly the lines of the
  # full list that delay it.
  local n t
  n=$(wc -l < v.out)
  [ "$n" -gt 0 ] && [ "$(cat v.status)" != 2 ] || return 0
  t=$(sed -n "$(((n + 1) / 2))p" v.out)
  t=${t##*-> }
  # Names with spaces or control characters (in damaged prefix files) do not
  # survive the lines.
  [[ $t =~ ^[[:graph:]]+$ ]] && ! LC_ALL=C grep -q '[^[:print:]]' v.out || return 0
  run vd "$build/vexil" -q --delay "$t" "$m"
  awk -v t="-> $t" 'length($0) >= length(t) && substr($0, length($0) - length(t) + 1) == t' v.out > vd.want
  if [ -e vd.late ]; then note "late vexil-delay $label"
  elif cmp -s vd.out vd.want && [ "$(cat vd.status)" = "$(cat v.status)" ] || { [ "$(cat vd.status)" = 1 ] && cmp -s vd.out vd.want; }; then
    note "pass vexil-delay"
  else
    failed vexil-delay "--delay $t" vd.* v.*
  fi
}

checkOne() {  # INDEX
  local line input dir
  line=$(sed -n "$1p" "$list")
  label=${line%%$'\t'*} input=${line#*$'\t'}
  res=$work/res/$1 dir=$work/run/$1 depth=0
  mkdir -p "$dir" && cd "$dir" || return
  case $label in
    *.g|fuzz/unfold/*) checkStg "$input" ;;
    examples/*.mci)
      # The net of the prefix file, as vexil-apply writes it, is an STG to check too.
      checkPrefix "$input"
      run net "$build/vexil-apply" --net "$input" -o net.g
      if [ "$(cat net.status)" = 0 ]; then mkdir -p net && (cd net && checkStg ../net.g); fi ;;
    *)
      checkPrefix "$input"
      if [ -n "$asan" ]; then
        run net.san "$asan/vexil-apply" --net "$input"
        sane asan-apply-net net.san
      fi ;;
  esac
  cd / && rm -rf "$dir"
  touch "$res"
}
export -f setsOf labelsOf run note failed same sane unmethod applyChecks checkStg checkPrefix checkOne
export list work build asan maxEvents timeout keep

total=$(wc -l < "$list")
seq "$total" | xargs -P "$parallel" -I{} bash -c 'checkOne "$@"' _ {}

cat "$work"/res/* > "$work/all"
grep '^FAIL' "$work/all"
grep '^late' "$work/all" | sed 's/^late/timed out:/'
passes=$(grep -c '^pass' "$work/all") fails=$(grep -c '^FAIL' "$work/all") late=$(grep -c '^late' "$work/all")
echo "crosscheck: $total inputs, $((passes + fails)) comparisons, $fails failed, $late runs timed out"
echo "by comparison:"
grep -v '^late' "$work/all" |
  awk '{ n[$2]++; if ($1 == "FAIL") f[$2]++ } END { for (k in n) printf "  %-28s %6d %s\n", k, n[k], (k in f) ? f[k] " failed" : "" }' | sort
[ "$fails" -eq 0 ]
