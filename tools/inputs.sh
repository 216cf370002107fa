# shellcheck shell=bash disable=SC2154
# The inputs on which two builds are compared, sourced by tools/compare-builds.sh
# and bench/compare.sh. collectInputs PROGRAM writes one "LABEL<TAB>PATH" line
# per input to $list, in this order and for the groups named in $groups:
#   corpus/NAME.mci      the corpus of real controllers ($corpus)
#   examples/NAME.mci    the shipped prefix files
#   examples/NAME.g      the shipped STGs, unfolded with $unfold into $work/in
#   family/KIND-N        the bench families at the sizes of bench/families.sh
#   fuzz/TARGET/HASH     the committed fuzz corpora of the targets that read
#                        prefix files
#   bench/NAME.mci       the large timing inputs beside the corpus ($benchInputs,
#                        default ../shared/bench-inputs; skipped when absent);
#                        only when $groups names bench: no expectations, and
#                        the reference build does not finish most of them
# Unless $full is 1, the two largest corpus files and the family members above
# the quick sizes are left out and named in the array skipped. Needs $root.

collectInputs() {
  local prog=$1 g m i f n t label out bySize
  mkdir -p "$work/in"
  : > "$list"
  skipped=()
  _want() { [[ " $groups " == *" $1 "* ]]; }
  _add() { printf '%s\t%s\n' "$1" "$2" >> "$list"; }
  _unfoldTo() {  # G MCI LABEL: unfolds or says why not
    if "$unfold" "$1" "$2" > /dev/null 2> "$work/unfold.err"; then return 0; fi
    echo "$prog: $3: $unfold failed: $(tail -1 "$work/unfold.err")" >&2
    return 1
  }

  if _want corpus && [ -d "$corpus" ]; then
    mapfile -t bySize < <(ls -S "$corpus"/*.mci 2> /dev/null)
    for i in "${!bySize[@]}"; do
      m=${bySize[$i]}
      if [ "$full" -eq 0 ] && [ "$i" -lt 2 ]; then skipped+=("corpus/$(basename "$m")"); continue; fi
      _add "corpus/$(basename "$m")" "$m"
    done
  elif _want corpus; then
    echo "$prog: no corpus at $corpus; set CORPUS" >&2
  fi

  if _want examples; then
    for m in "$root"/examples/*.mci; do _add "examples/$(basename "$m")" "$m"; done
    for g in "$root"/examples/*.g; do
      label=examples/$(basename "$g")
      out=$work/in/$(basename "$g" .g).g.mci
      _unfoldTo "$g" "$out" "$label" && _add "$label" "$out"
    done
  fi

  if _want family; then
    # shellcheck source=bench/families.sh
    source "$root/bench/families.sh"
    for f in "${families[@]}"; do
      for n in ${sizes[$f]}; do
        label=family/$f-$n
        if [ "$full" -eq 0 ] && [ "$n" -gt "${quick[$f]}" ]; then skipped+=("$label"); continue; fi
        bash "$root/tools/unfold/bench/family.sh" "$f" "$n" > "$work/in/$f-$n.g"
        _unfoldTo "$work/in/$f-$n.g" "$work/in/$f-$n.mci" "$label" && _add "$label" "$work/in/$f-$n.mci"
      done
    done
  fi

  if _want bench; then
    local inputs=${benchInputs:-$root/../shared/bench-inputs}
    if [ -d "$inputs" ]; then
      for m in "$inputs"/*.mci; do [ -f "$m" ] && _add "bench/$(basename "$m")" "$m"; done
    else
      echo "$prog: no bench inputs at $inputs; set BENCH_INPUTS" >&2
    fi
  fi

  if _want fuzz; then
    # The targets whose seeds are prefix files, as tools/fuzz/run.sh declares them.
    for t in $(grep -o '\[[a-z_]*\]=prefix' "$root/tools/fuzz/run.sh" | sed 's/^\[\(.*\)\]=prefix$/\1/'); do
      for m in "$root/tools/fuzz/corpus/$t"/*; do
        [ -f "$m" ] && _add "fuzz/$t/$(basename "$m")" "$m"
      done
    done
  fi
  return 0
}
