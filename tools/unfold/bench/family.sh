#!/usr/bin/env bash
# Writes a scalable STG family in the .g format on the standard output.
#
#   family.sh handshakes N   a controller that forks N four-phase handshakes and joins them
#   family.sh pipeline N     a Muller pipeline of N stages between two environments
#   family.sh mutex N        N clients sharing one resource through a mutex place
set -euo pipefail
kind=${1:?family: handshakes, pipeline or mutex}
n=${2:?size}

case $kind in
handshakes)
  echo ".model handshakes$n"
  echo -n ".inputs"; for ((i = 1; i <= n; i++)); do echo -n " a$i"; done; echo
  echo -n ".outputs go"; for ((i = 1; i <= n; i++)); do echo -n " r$i"; done; echo
  echo ".graph"
  echo -n "go+"; for ((i = 1; i <= n; i++)); do echo -n " r$i+"; done; echo
  for ((i = 1; i <= n; i++)); do
    echo "r$i+ a$i+"; echo "a$i+ r$i-"; echo "r$i- a$i-"; echo "a$i- go-"
  done
  echo "go- go+"
  echo ".marking { <go-,go+> }"
  ;;
pipeline)
  # Stage i (1..N) is output c<i>; c0 and c<N+1> are the environments. Each
  # pair of neighbours follows c<i>+ c<i+1>+ c<i>- c<i+1>-.
  echo ".model pipeline$n"
  echo ".inputs c0 c$((n + 1))"
  echo -n ".outputs"; for ((i = 1; i <= n; i++)); do echo -n " c$i"; done; echo
  echo ".graph"
  marking=""
  for ((i = 0; i <= n; i++)); do
    j=$((i + 1))
    echo "c$i+ c$j+"; echo "c$j+ c$i-"; echo "c$i- c$j-"; echo "c$j- c$i+"
    marking+=" <c$j-,c$i+>"
  done
  echo ".marking {$marking }"
  ;;
mutex)
  echo ".model mutex$n"
  echo -n ".inputs"; for ((i = 1; i <= n; i++)); do echo -n " r$i"; done; echo
  echo -n ".outputs"; for ((i = 1; i <= n; i++)); do echo -n " g$i"; done; echo
  echo ".graph"
  marking=" free"
  for ((i = 1; i <= n; i++)); do
    echo "r$i+ g$i+"; echo "free g$i+"; echo "g$i+ r$i-"; echo "r$i- g$i-"; echo "g$i- free r$i+"
    marking+=" <g$i-,r$i+>"
  done
  echo ".marking {$marking }"
  ;;
*)
  echo "unknown family $kind" >&2
  exit 2
  ;;
esac
echo ".end"
