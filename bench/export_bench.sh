#!/usr/bin/env bash
# Exporting a generated 1,000-table diagram (the layout benchmarks' application-shaped schema, as a
# database; `--deep` takes the schema-load benchmark's database instead, whose random keys make a
# diagram one table wide and some 450,000 points tall): the whole `ketterly --export` process per format
# (load, layout, routing, drawing, encoding, writing), its wall time and its peak resident memory,
# next to `ketterly --json` on the same file (the load alone) so that the export's own share shows.
# Runs rotate through the commands; the median time and the largest peak are printed.
#
# Usage: bench/export_bench.sh [--deep] [RUNS]   (default 5; after scripts/build.sh --all, or set BUILD_DIR)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
generate=--generate-shaped
if [[ "${1:-}" == --deep ]]; then generate=--generate; shift; fi
runs="${1:-5}"
ketterly="$build/ketterly"
generator="$build/bench/schema_read_once"
[[ -x /usr/bin/time ]] || { echo "export_bench.sh: /usr/bin/time is not installed (package time)" >&2; exit 1; }
for tool in "$ketterly" "$generator"; do
  [[ -x "$tool" ]] || { echo "export_bench.sh: build $tool first" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
db="$work/thousand.db"
"$generator" "$generate" 1000 "$db" > /dev/null

kinds=(load png pdf jpg svg)
run_one() { # kind -> "seconds kilobytes"
  local kind="$1" command
  if [[ "$kind" == load ]]; then
    command=("$ketterly" --json --seed 1 "$db")
  else
    command=("$ketterly" --export "$work/out.$kind" --seed 1 "$db")
  fi
  /usr/bin/time -f '%e %M' -o "$work/time" "${command[@]}" > /dev/null 2> "$work/err" || {
    echo "failed: $(grep -v XDG_RUNTIME_DIR "$work/err" | head -1)"; return; }
  cat "$work/time"
}

declare -A times peaks notes
for ((r = 0; r < runs; r++)); do
  for ((k = 0; k < ${#kinds[@]}; k++)); do
    kind="${kinds[$(((k + r) % ${#kinds[@]}))]}"
    result="$(run_one "$kind")"
    if [[ "$result" == failed* ]]; then notes[$kind]="$result"; continue; fi
    read -r seconds kilobytes <<< "$result"
    times[$kind]+="$seconds "
    (( ${peaks[$kind]:-0} > kilobytes )) || peaks[$kind]=$kilobytes
  done
done

size="$(file "$work/out.png" 2>/dev/null | grep -o '[0-9]* x [0-9]*' || true)"
pages="$(command -v pdfinfo > /dev/null && pdfinfo "$work/out.pdf" 2>/dev/null | grep 'Page size' | sed 's/ *Page size: *//' || true)"
echo "1,000 generated tables; PNG $size pixels; PDF page $pages"
printf '%-6s %12s %14s\n' what "median (s)" "peak RSS (MB)"
for kind in "${kinds[@]}"; do
  if [[ -n "${notes[$kind]:-}" ]]; then printf '%-6s %s\n' "$kind" "${notes[$kind]}"; continue; fi
  median="$(tr ' ' '\n' <<< "${times[$kind]}" | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')"
  printf '%-6s %12s %14d\n' "$kind" "$median" "$(( peaks[$kind] / 1024 ))"
done
