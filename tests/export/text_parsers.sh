#!/usr/bin/env bash
# The text exports read back with the real parsers (tests/export/text_parsers.mjs). The Mermaid
# and DBML parsers come from the npm registry into BUILD/text-parsers, once per build folder; the
# test is skipped (status 77) only when the registry cannot be reached.
#   text_parsers.sh BUILD KETTERLY SOURCE...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 ketterly=$2
shift 2

for tool in node npm dot plantuml sqlite3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/deps.sh --test" >&2; exit 1; }
done

parsers=$build/text-parsers
mkdir -p "$parsers"
if ! cmp -s "$here/text_parsers_package.json" "$parsers/package.json" || [ ! -d "$parsers/node_modules/mermaid" ]; then
  cp "$here/text_parsers_package.json" "$parsers/package.json"
  if ! (cd "$parsers" && npm install --no-audit --no-fund --loglevel=error); then
    if ! npm ping >/dev/null 2>&1; then
      echo "SKIPPED: the npm registry cannot be reached, so the Mermaid and DBML parsers are missing" >&2
      exit 77
    fi
    echo "npm install failed" >&2
    exit 1
  fi
fi

work=$(mktemp -d "$build/text-parsers-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The database of odd names, made afresh.
sqlite3 -bail "$work/odd names.db" ".read $here/odd_names.sql"

# Beside its node_modules, where its imports are found.
cp "$here/text_parsers.mjs" "$parsers/"
node "$parsers/text_parsers.mjs" "$ketterly" "$work" "$@" "$work/odd names.db"
