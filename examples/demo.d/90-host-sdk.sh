# The SDK: the build installed into a prefix, the example host built against it alone, and the
# host's remittance compared with the command line's on the same request.
SDK_BUILD=$(dirname "$CLI")
if [ -f "$SDK_BUILD/cmake_install.cmake" ]; then
  cmake --install "$SDK_BUILD" --prefix "$OUT/sdk" >/dev/null
  cmake -S "$HERE/host" -B "$OUT/host" -DCMAKE_PREFIX_PATH="$OUT/sdk" >/dev/null
  cmake --build "$OUT/host" >/dev/null
  "$OUT/sdk/bin/cobranca" remessa bradesco --rows "$HERE/host/bradesco_rows.csv" -o "$OUT/sdk-cli.REM" 2>/dev/null
  COBRANCA_PLUGIN="$OUT/sdk/lib/libcobranca.so.0" \
    "$OUT/host/cobranca-host" bradesco "$HERE/host/bradesco_rows.csv" "$OUT/sdk-host.REM"
  cmp "$OUT/sdk-cli.REM" "$OUT/sdk-host.REM"
  echo "SDK installed in $OUT/sdk; example host wrote $OUT/sdk-host.REM, the same as the command line"
fi
