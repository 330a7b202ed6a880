#!/usr/bin/env bash
# The SDK as a host sees it: installs the build into a temporary prefix, checks the tree, builds
# examples/host against the installed SDK alone (CMake package and pkg-config), runs it on every
# example request beside the command line and compares the files and statuses, then packs the
# tree as a .deb and checks its contents and dependencies.
#   check_sdk.sh BUILD_DIR SOURCE_DIR CMAKE CPACK
set -euo pipefail
BUILD=$1 SOURCE=$2 CMAKE=$3 CPACK=$4
CXX=${CXX:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export COBRANCA_ROLE_PASSWORD=${COBRANCA_ROLE_PASSWORD:-test-role-password}
fail() { echo "FAIL: $*" >&2; exit 1; }

# 1. The installed tree.
prefix=$work/prefix
"$CMAKE" --install "$BUILD" --prefix "$prefix" >/dev/null
for f in bin/cobranca lib/libcobranca.so lib/libcobranca.so.0 lib/libcobranca_sdk.a \
         include/cobranca/cobranca.h include/cobranca/exports.h include/cobranca/request.h include/cobranca/boleto.h \
         include/cobranca/dataset.h include/cobranca/value.h include/cobranca/ui.h \
         lib/cmake/cobranca/cobranca-config.cmake lib/cmake/cobranca/cobranca-config-version.cmake \
         lib/pkgconfig/cobranca.pc; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done
[ "$(readlink "$prefix/lib/libcobranca.so")" = libcobranca.so.0 ] || fail "libcobranca.so does not link to the SONAME"
objdump -p "$prefix/lib/libcobranca.so.0" | grep 'SONAME *libcobranca.so.0' >/dev/null || fail "SONAME is not libcobranca.so.0"
# Only the host contract is public: no session, layout or host internals.
extra=$(ls "$prefix/include/cobranca" | grep -vxE '(cobranca|exports|request|dataset|value|ui|decimal|datetime|errors|boleto)\.h' || true)
[ -z "$extra" ] || fail "internal headers installed: $extra"
# Every header stands alone; the exports also compile as C.
for h in "$prefix"/include/cobranca/*.h; do
  echo "#include <cobranca/$(basename "$h")>" | "$CXX" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$prefix/include" -x c++ - \
    || fail "$(basename "$h") does not compile alone"
done
echo '#include <cobranca/exports.h>' | cc -std=c11 -fsyntax-only -Wall -Werror -I"$prefix/include" -x c - \
  || fail "exports.h does not compile as C"

# 2. The example host, built against the installed SDK only: CMake package, then pkg-config.
"$CMAKE" -S "$SOURCE/examples/host" -B "$work/host-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$CMAKE" --build "$work/host-cmake" >/dev/null
host=$work/host-cmake/cobranca-host
# shellcheck disable=SC2046
"$CXX" -std=c++20 -o "$work/host-pc" "$SOURCE/examples/host/host.cpp" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs cobranca)
pc_plugin=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --variable=plugin cobranca)
[ "$(cd "$(dirname "$pc_plugin")" && pwd)/$(basename "$pc_plugin")" = "$prefix/lib/libcobranca.so.0" ] \
  || fail "pkg-config plugin variable is $pc_plugin"

# The boleto computation from the SDK alone gives the command line's barcode and line.
cat > "$work/boleto.cpp" <<'EOF'
#include <cobranca/boleto.h>
#include <cstdio>
int main() {
  cobranca::boleto::Title t;
  t.agencia = "0057";
  t.conta = "12345";
  t.carteira = "110";
  t.nosso_numero = "12345678";
  t.data_vencimento = "2002-05-01";
  t.valor = "123.45";
  const cobranca::boleto::Boleto b = cobranca::boleto::compute("341", t);
  const cobranca::boleto::ParsedLine p = cobranca::boleto::parse_line(b.linha_digitavel, cobranca::DateTime{2002, 1, 1});
  std::printf("%s %s %s\n", b.codigo_barras.c_str(), b.nosso_numero_formatado.c_str(), p.vencimento->iso_date().c_str());
}
EOF
# shellcheck disable=SC2046
"$CXX" -std=c++20 -o "$work/boleto" "$work/boleto.cpp" \
  $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs cobranca)
sdk_boleto=$("$work/boleto")
[ "$sdk_boleto" = "34196166700000123451101234567880057123457000 110/12345678-8 2002-05-01" ] \
  || fail "boleto computed with the SDK: $sdk_boleto"

# 3. Same request, same file: the command line and the host, each on its own copy of the demo
# database (remittances draw file numbers from it).
mkdir -p "$work/cli" "$work/host"
"$prefix/bin/cobranca" db init "$work/cli/erp.db" --demo >/dev/null 2>&1
"$prefix/bin/cobranca" db init "$work/host/erp.db" --demo >/dev/null 2>&1
# The forms module in the installed layout: the installed program finds it in lib/cobranca.
if [ -e "$BUILD/cobranca-forms.so" ]; then
  [ -e "$prefix/lib/cobranca/cobranca-forms.so" ] || fail "lib/cobranca/cobranca-forms.so not installed"
  "$prefix/bin/cobranca" report occurrences --db "$work/cli/erp.db" --from 01/12/2026 --to 31/12/2026 \
    --types E,S,P,Z,B --pdf "$work/cli/report.pdf" >/dev/null 2>"$work/cli/report.err" \
    || fail "installed report command: $(cat "$work/cli/report.err")"
fi
compared=0
for layout in $("$prefix/bin/cobranca" layouts | awk 'NR > 1 && $2 == "yes" { print $1 }'); do
  request=$SOURCE/examples/remessa/$layout.json
  [ -e "$request" ] || continue
  set +e
  "$prefix/bin/cobranca" --db "$work/cli/erp.db" remessa "$layout" "$request" -o "$work/cli/$layout.REM" \
    >/dev/null 2>"$work/cli/$layout.err"
  cli_status=$?
  COBRANCA_PLUGIN="$prefix/lib/libcobranca.so.0" COBRANCA_DB="$work/host/erp.db" \
    "$host" "$layout" "$request" "$work/host/$layout.REM" >/dev/null 2>"$work/host/$layout.err"
  host_status=$?
  set -e
  [ "$cli_status" = "$host_status" ] || \
    fail "$layout: command line exit $cli_status, host exit $host_status ($(cat "$work/host/$layout.err"))"
  if [ -e "$work/cli/$layout.REM" ] || [ -e "$work/host/$layout.REM" ]; then
    cmp "$work/cli/$layout.REM" "$work/host/$layout.REM" || fail "$layout: files differ"
  fi
  compared=$((compared + 1))
done
[ "$compared" -gt 0 ] || fail "no example request"
# The CSV form of a request, and the host built with pkg-config, plug-in found on the library path.
rows=$SOURCE/examples/host/bradesco_rows.csv
"$prefix/bin/cobranca" remessa bradesco --rows "$rows" -o "$work/cli/rows.REM" 2>/dev/null
LD_LIBRARY_PATH="$prefix/lib" "$work/host-pc" bradesco "$rows" "$work/host/rows.REM" 2>/dev/null
cmp "$work/cli/rows.REM" "$work/host/rows.REM" || fail "CSV request: files differ"
# A failing export reports status 1 with the plug-in's message.
set +e
LD_LIBRARY_PATH="$prefix/lib" "$work/host-pc" bradesco "$rows" "$work/none/x.REM" 2>"$work/fail.err"
status=$?
set -e
[ "$status" = 1 ] && grep -q 'ex_gera_remessa_cobranca_bradesco: status 1: .' "$work/fail.err" \
  || fail "failing export: exit $status, $(cat "$work/fail.err")"

# The boleto export: a JSON request in, the PDF out, in one call of the installed plug-in (which
# loads the installed forms module).
if [ -e "$BUILD/cobranca-forms.so" ]; then
  COBRANCA_PLUGIN="$prefix/lib/libcobranca.so.0" "$host" boleto 104 "$SOURCE/examples/boleto/caixa.json" \
    "$work/host/boletos.pdf" 2>"$work/boleto.err" || fail "boleto export: $(cat "$work/boleto.err")"
  pdfinfo "$work/host/boletos.pdf" | grep -q '^Pages: *1$' || fail "boleto export: no one-page PDF"
fi

# 4. The Debian package of the same tree.
(cd "$work" && "$CPACK" -G DEB --config "$BUILD/CPackConfig.cmake" -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/cobranca_*.deb)
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/cobranca usr/lib/libcobranca.so.0 usr/include/cobranca/cobranca.h \
         usr/lib/cmake/cobranca/cobranca-config.cmake usr/lib/pkgconfig/cobranca.pc; do
  [ -e "$work/root/$f" ] || fail "$f missing from the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
[ ! -e "$BUILD/cobranca-forms.so" ] || [ -e "$work/root/usr/lib/cobranca/cobranca-forms.so" ] \
  || fail "usr/lib/cobranca/cobranca-forms.so missing from the package"
for d in libc6 libstdc++6 libsqlite3-0 libpq5; do
  grep -q "$d" <<<"$depends" || fail "package does not depend on $d: $depends"
done
COBRANCA_PLUGIN="$work/root/usr/lib/libcobranca.so.0" "$host" bradesco "$rows" "$work/host/deb.REM" 2>/dev/null
cmp "$work/cli/rows.REM" "$work/host/deb.REM" || fail "packaged plug-in: files differ"

echo "sdk: $compared requests compared, CSV request, failure status, package checked"
echo "1 passed, 0 failed"
