#!/usr/bin/env bash
# Sets up, builds and runs cobranca on a Debian machine.
#   ./run.sh demo    install what is missing, build, run the demo on the embedded database
#   ./run.sh test    install what is missing, build with sanitizers, run every test
#   ./run.sh bench   install what is missing, build optimised, run the benchmarks
#   ./run.sh fuzz [SECONDS]  install clang, build the fuzz targets, run each for SECONDS (60)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

PACKAGES=(build-essential cmake pkg-config libsqlite3-dev nlohmann-json3-dev libcsv-dev libcli11-dev
          libsimdjson-dev
          libcpp-httplib-dev libsodium-dev curl python3 python3-requests wrk
          libpq-dev postgresql
          libgtest-dev libgmock-dev libbenchmark-dev file
          qt6-base-dev qt6-qpa-plugins fonts-dejavu-core fonts-liberation poppler-utils
          libqrencode-dev zbar-tools)
# The fuzz targets (libFuzzer) need clang and its runtime; only ./run.sh fuzz installs them.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

install_missing() {  # install_missing [PACKAGE...]  (default: PACKAGES)
  local missing=() wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${PACKAGES[@]}")
  for p in "${wanted[@]}"; do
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
  fuzz)
    install_missing
    install_missing "${FUZZ_PACKAGES[@]}"
    cmake -S "$ROOT" -B "$ROOT/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOBRANCA_FUZZ=ON \
      -DCOBRANCA_TEST=OFF -DCOBRANCA_FORMS=OFF \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build "$ROOT/build/fuzz" -j"$(nproc)" --target fuzz_targets
    exec "$ROOT/fuzz/run_fuzz.sh" "$ROOT/build/fuzz" "${2:-60}"
    ;;
  *)
    echo "usage: ./run.sh demo | test | bench | fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
