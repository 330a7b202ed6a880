#!/usr/bin/env bash
# Sets up, builds and runs cobranca on a Debian machine.
#   ./run.sh demo    install what is missing, build, run the demo on the embedded database
#   ./run.sh test    install what is missing, build with sanitizers, run every test
#   ./run.sh bench   install what is missing, build optimised, run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(build-essential cmake pkg-config libsqlite3-dev nlohmann-json3-dev libcsv-dev libcli11-dev
          libpq-dev postgresql
          libgtest-dev libgmock-dev libbenchmark-dev file
          qt6-base-dev qt6-qpa-plugins fonts-dejavu-core fonts-liberation poppler-utils)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

build() {  # build DIR cmake-args...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}

cmd=${1:-}
case "$cmd" in
  demo)
    install_missing
    build "$ROOT/build/release" -DCMAKE_BUILD_TYPE=Release -DCOBRANCA_TEST=OFF
    exec "$ROOT/examples/demo.sh" "$ROOT/build/release/cobranca"
    ;;
  test)
    install_missing
    build "$ROOT/build/test" -DCMAKE_BUILD_TYPE=Debug -DCOBRANCA_SANITIZE=ON -DCOBRANCA_TEST=ON
    cd "$ROOT/build/test"
    ctest --output-on-failure -j"$(nproc)"
    ;;
  bench)
    install_missing
    build "$ROOT/build/bench" -DCMAKE_BUILD_TYPE=Release -DCOBRANCA_TEST=OFF -DCOBRANCA_BENCH=ON
    exec "$ROOT/bench/run.sh" "$ROOT/build/bench"
    ;;
  *)
    echo "usage: ./run.sh demo | test | bench" >&2
    exit 2
    ;;
esac
