#!/usr/bin/env bash
# Checks that every source file under src/ includes only its own layer and the
# layers below it. The chain is the one the build links:
#   report <- util <- model <- analysis <- encode <- reduce <- driver
#                  <- sat ------------------^
#                     model <- unfold ---------------------------^
#                              unfold, encode <- apply
set -euo pipefail
cd "$(dirname "$0")/../src"
declare -A below=(
  [report]=""
  [util]="report"
  [model]="util report"
  [unfold]="model util report"
  [analysis]="model util report"
  [sat]="util report"
  [encode]="analysis sat model util report"
  [reduce]="encode analysis sat model util report"
  [apply]="encode analysis sat unfold model util report"
  [driver]="reduce encode analysis sat unfold model util report"
)
status=0
for dir in */; do
  layer=${dir%/}
  if [ -z "${below[$layer]+set}" ]; then
    echo "src/$layer: not a known layer"; status=1; continue
  fi
  allowed=" $layer ${below[$layer]} "
  while IFS=: read -r file line text; do
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$text")
    case "$allowed" in
      *" $target "*) ;;
      *) echo "src/$file:$line: $layer includes $target, which is not below it"; status=1 ;;
    esac
  done < <(grep -rn -E '^#include "[^/"]+/' "$layer" || true)
done
exit $status
