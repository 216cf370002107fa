# shellcheck shell=bash disable=SC2034
# The family sizes that the benchmarks run, sourced by bench/run.sh and
# tools/compare-builds.sh: families in order, and the sizes of each.
families=(handshakes pipeline ring choice cycles mutex modes options chain sequence)
declare -A sizes=(
  [handshakes]="4 8 16 24 32 48 64"
  [pipeline]="4 8 16 24 32 40 48"
  [ring]="4 8 16 32 64 96 128 160"
  [choice]="4 16 64 256 512 1024 1536"
  [cycles]="4 8 16 32 48 64 96 128"
  [mutex]="4 16 32 64 128 256 384"
  [modes]="2 4 8 12 16 20"
  [options]="4 8 12 16 20"
  [chain]="1000 2000 4000 8000 16000"
  [sequence]="1000 2000 4000 8000 11000"
)
# The largest size of each family that tools/compare-builds.sh runs without
# --full: the reference build (d76bd41) takes at most about 3.5 s on each.
declare -A quick=(
  [handshakes]=32 [pipeline]=32 [ring]=96 [choice]=512 [cycles]=64 [mutex]=128 [modes]=12 [options]=8
  [chain]=2000 [sequence]=1000
)
