#!/usr/bin/env bash
# Checks that every source file under src/ includes only its own layer and the
# layers below it. The chain is the one the build links:
#   report <- util <- model <- analysis <- encode <- reduce <- driver
#                  <- sat ------------------^
#                     model <- unfold ---------------------------^
#                              unfold, reduce <- apply
# Every include form counts: quotes or angle brackets, spaces around '#' and
# 'include', and paths with '.' or '..', which are resolved from the including
# file's folder first, as the compiler does for quotes. Within the layers, the
# includes must not form a loop either: not between files, nor between units,
# where a header and the source of the same name count as one.
set -euo pipefail
cd "$(dirname "$0")/../src"
src=$(pwd -P)
declare -A below=(
  [report]=""
  [util]="report"
  [model]="util report"
  [unfold]="model util report"
  [analysis]="model util report"
  [sat]="util report"
  [encode]="analysis sat model util report"
  [reduce]="encode analysis sat model util report"
  [apply]="reduce encode analysis sat unfold model util report"
  [driver]="reduce encode analysis sat unfold model util report"
)
status=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
for dir in */; do
  layer=${dir%/}
  if [ -z "${below[$layer]+set}" ]; then
    echo "src/$layer: not a known layer"; status=1; continue
  fi
  allowed=" $layer ${below[$layer]} "
  while IFS=: read -r file line text; do
    path=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^">]*)[">].*/\1/' <<<"$text")
    # A path found beside the including file is that file; any other is looked
    # up from the include folders, which hold one folder per layer.
    here=$(dirname "$file")
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\" ]] && [ -e "$here/$path" ]; then
      resolved=$(realpath -m "$src/$here/$path")
    else
      resolved=$(realpath -m "$src/$path")
    fi
    case "$resolved" in
      "$src"/*) target=${resolved#"$src"/}; target=${target%%/*} ;;
      *) if [[ $path == *..* ]]; then
           echo "src/$file:$line: $layer includes $path, which is outside src"; status=1
         fi
         continue ;;
    esac
    # A name that is no folder of src/ is a system header.
    [ -d "$src/$target" ] || continue
    echo "$file ${resolved#"$src"/}" >>"$edges"
    case "$allowed" in
      *" $target "*) ;;
      *) echo "src/$file:$line: $layer includes $target, which is not below it"; status=1 ;;
    esac
  done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$layer" || true)
done
if ! tsort "$edges" >/dev/null 2>"$edges.loop"; then
  echo "src: the includes form a loop between these files:"
  grep -v ': input contains a loop:$' "$edges.loop" | sed 's/^tsort: /  /'
  status=1
fi
# The same graph with each file replaced by its unit (the path without suffix).
sed -E 's/\.[[:alnum:]]+( |$)/\1/g' "$edges" >"$edges.units"
if ! tsort "$edges.units" >/dev/null 2>"$edges.loop"; then
  echo "src: the includes form a loop between these units (header and source as one):"
  grep -v ': input contains a loop:$' "$edges.loop" | sed 's/^tsort: /  /'
  status=1
fi
rm -f "$edges.loop" "$edges.units"
exit $status
