#!/usr/bin/env bash
# The demo: creates the embedded ERP database with its demo data and runs the main jobs on it.
set -euo pipefail
CLI=${1:?usage: demo.sh path/to/cobranca}
HERE=$(cd "$(dirname "$0")" && pwd)
OUT=${DEMO_OUT:-$HERE/../build/demo}
mkdir -p "$OUT"
rm -f "$OUT"/erp.db*
# The embedded database needs a role password; the demo uses its own unless one is set.
export COBRANCA_ROLE_PASSWORD=${COBRANCA_ROLE_PASSWORD:-demo-role-password}

"$CLI" db init "$OUT/erp.db" --demo
echo "ERP demo database: $OUT/erp.db"
for step in "$HERE"/demo.d/*.sh; do
  [ -e "$step" ] || continue
  # shellcheck source=/dev/null
  . "$step"
done
