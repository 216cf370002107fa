#!/usr/bin/env bash
# Installs the Debian packages vexil needs to build and test; does nothing when all are there.
set -euo pipefail
packages=(cmake g++ make libgtest-dev libgmock-dev minisat libcadical-dev clang libclang-rt-14-dev graphviz nlohmann-json3-dev libbdd-dev gnuplot-nox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
