#!/usr/bin/env bash
# Writes a scalable STG family in the .g format on the standard output.
#
#   family.sh handshakes N   a controller that forks N four-phase handshakes and joins them
#   family.sh pipeline N     a Muller pipeline of N stages between two environments
#   family.sh mutex N        N clients sharing one resource through a mutex place
#   family.sh ring N         a Muller ring of N >= 3 stages holding one token
#   family.sh choice N       a controller that answers one of N requests, with a shared acknowledge
#   family.sh cycles N       N independent four-phase cycles, all started by one shared input
#   family.sh modes N        a choice of N modes, each forking N four-phase handshakes and joining them
#   family.sh options N      z+ z- beside a choice of three sequences of 2N outputs: (2N)^3 maximal sets for z
#   family.sh chain N        N transitions in a row, each firing once: N events, no cut-off
#   family.sh sequence N     a cycle r+ x1+ ... xN+ r- x1- ... xN-, no concurrency: 2N+2 events, the last a cut-off
#   family.sh fan N          one marked place feeding N outputs a1+ ... aN+: one condition with N consumers
set -euo pipefail
kind=${1:?family: handshakes, pipeline, mutex, ring, choice, cycles, modes, options, chain, sequence or fan}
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
ring)
  # Neighbours c<i>, c<i+1> (c<N+1> is c1) follow c<i>+ c<i+1>+ c<i>- c<i+1>-.
  # Initially c1 is high and every other stage low: the token is c1's value.
  [ "$n" -ge 3 ] || { echo "ring needs at least 3 stages" >&2; exit 2; }
  echo ".model ring$n"
  echo -n ".outputs"; for ((i = 1; i <= n; i++)); do echo -n " c$i"; done; echo
  echo ".graph"
  marking=" <c$n-,c1-> <c1+,c2+>"
  for ((i = 1; i <= n; i++)); do
    j=$((i % n + 1))
    echo "c$i+ c$j+"; echo "c$j+ c$i-"; echo "c$i- c$j-"; echo "c$j- c$i+"
    if ((i >= 2 && i < n)); then marking+=" <c$j-,c$i+>"; fi
  done
  echo ".marking {$marking }"
  ;;
choice)
  # Request r<i> is answered by d<i>, then acknowledged on ack; one request at a time.
  echo ".model choice$n"
  echo -n ".inputs"; for ((i = 1; i <= n; i++)); do echo -n " r$i"; done; echo
  echo -n ".outputs ack"; for ((i = 1; i <= n; i++)); do echo -n " d$i"; done; echo
  echo ".graph"
  echo -n "idle"; for ((i = 1; i <= n; i++)); do echo -n " r$i+"; done; echo
  for ((i = 1; i <= n; i++)); do
    echo "r$i+ d$i+"; echo "d$i+ ack+/$i"; echo "ack+/$i r$i-"
    echo "r$i- d$i-"; echo "d$i- ack-/$i"; echo "ack-/$i idle"
  done
  echo ".marking { idle }"
  ;;
cycles)
  # go+ fires once and puts a token into each cycle x<i>+ y<i>+ x<i>- y<i>-.
  echo ".model cycles$n"
  echo ".inputs go"
  echo -n ".outputs"; for ((i = 1; i <= n; i++)); do echo -n " x$i y$i"; done; echo
  echo ".graph"
  echo "start go+"
  echo -n "go+"; for ((i = 1; i <= n; i++)); do echo -n " p$i"; done; echo
  for ((i = 1; i <= n; i++)); do
    echo "p$i x$i+"; echo "x$i+ y$i+"; echo "y$i+ x$i-"; echo "x$i- y$i-"; echo "y$i- p$i"
  done
  echo ".marking { start }"
  ;;
modes)
  # Mode m<i> forks handshakes r<i>_<j>/a<i>_<j>, joins them in ack+/<i>, then m<i>- ack-/<i>.
  echo ".model modes$n"
  echo -n ".inputs"; for ((i = 1; i <= n; i++)); do echo -n " m$i"; for ((j = 1; j <= n; j++)); do echo -n " a${i}_$j"; done; done; echo
  echo -n ".outputs ack"; for ((i = 1; i <= n; i++)); do for ((j = 1; j <= n; j++)); do echo -n " r${i}_$j"; done; done; echo
  echo ".graph"
  echo -n "idle"; for ((i = 1; i <= n; i++)); do echo -n " m$i+"; done; echo
  for ((i = 1; i <= n; i++)); do
    echo -n "m$i+"; for ((j = 1; j <= n; j++)); do echo -n " r${i}_$j+"; done; echo
    for ((j = 1; j <= n; j++)); do
      echo "r${i}_$j+ a${i}_$j+"; echo "a${i}_$j+ r${i}_$j-"; echo "r${i}_$j- a${i}_$j-"; echo "a${i}_$j- ack+/$i"
    done
    echo "ack+/$i m$i-"; echo "m$i- ack-/$i"; echo "ack-/$i idle"
  done
  echo ".marking { idle }"
  ;;
options)
  # go+ starts z+ z- and a choice of three branches; branch i raises b<i>_1 ... b<i>_N
  # and lowers them again; go- waits for both. Each maximal set for z+ (and z-)
  # takes one transition from each branch.
  echo ".model options$n"
  echo ".inputs go"
  echo -n ".outputs z"; for ((i = 1; i <= 3; i++)); do for ((j = 1; j <= n; j++)); do echo -n " b${i}_$j"; done; done; echo
  echo ".graph"
  echo "go+ z+ choose"; echo "z+ z-"; echo "z- go-"; echo "chosen go-"; echo "go- go+"
  echo "choose b1_1+ b2_1+ b3_1+"
  for ((i = 1; i <= 3; i++)); do
    chain=""
    for ((j = 1; j <= n; j++)); do chain+=" b${i}_$j+"; done
    for ((j = 1; j <= n; j++)); do chain+=" b${i}_$j-"; done
    set -- $chain
    while [ $# -gt 1 ]; do echo "$1 $2"; shift; done
    echo "$1 chosen"
  done
  echo ".marking { <go-,go+> }"
  ;;
chain)
  # Output a toggles N times, each edge its own transition a+/<i> or a-/<i>;
  # the net is a path, so the prefix is the net itself and ends in a deadlock.
  echo ".model chain$n"
  echo ".outputs a"
  echo ".graph"
  for ((i = 1; i <= n; i++)); do
    if ((i % 2)); then t="a+/$(((i + 1) / 2))"; else t="a-/$((i / 2))"; fi
    if ((i == 1)); then echo "start $t"; else echo "$prev $t"; fi
    prev=$t
  done
  echo ".marking { start }"
  ;;
sequence)
  # Input r starts a sequence that raises x1..xN, then r- lowers them in turn.
  echo ".model sequence$n"
  echo ".inputs r"
  echo -n ".outputs"; for ((i = 1; i <= n; i++)); do echo -n " x$i"; done; echo
  echo ".graph"
  prev=r+
  for s in + -; do
    [ "$s" = + ] || { echo "$prev r-"; prev=r-; }
    for ((i = 1; i <= n; i++)); do echo "$prev x$i$s"; prev=x$i$s; done
  done
  echo "$prev r+"
  echo ".marking { <$prev,r+> }"
  ;;
fan)
  echo ".model fan$n"
  echo -n ".outputs"; for ((i = 1; i <= n; i++)); do echo -n " a$i"; done; echo
  echo ".graph"
  echo -n "p"; for ((i = 1; i <= n; i++)); do echo -n " a$i+"; done; echo
  echo ".marking { p }"
  ;;
*)
  echo "unknown family $kind" >&2
  exit 2
  ;;
esac
echo ".end"
