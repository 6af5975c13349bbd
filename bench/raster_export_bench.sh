#!/usr/bin/env bash
# PNG and JPEG exports at any size, each a whole `ketterly --export` process (load, layout, routing,
# drawing, encoding, writing):
#   - the 100-table generated schema as PNG at 2× (about 500 million pixels): wall and CPU seconds
#     (user + system), peak resident memory and the file's size; with --baseline PROGRAM, another
#     build of ketterly (an earlier commit's, say) runs the same export in turn, and the ratios of
#     the medians are printed;
#   - the 1,000-table generated schema at --scale fit as PNG and JPEG: the same figures, peak memory
#     the one that counts (under 500 MB).
# The schemas come from genschema.py (GENSCHEMA=path, else ../shared/tools/genschema.py beside the
# project), the generator the export's targets are stated for; without it, from the benchmarks' own
# application-shaped generator (schema_read_once --generate-shaped), which draws other sizes.
# Runs alternate between the programs; medians are printed, and the largest peak.
#
# Usage: bench/raster_export_bench.sh [--baseline PROGRAM] [RUNS]   (default 5; after scripts/build.sh --all)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
baseline=""
if [[ "${1:-}" == --baseline ]]; then baseline="$2"; shift 2; fi
runs="${1:-5}"
ketterly="$build/ketterly"
generator="$build/bench/schema_read_once"
genschema="${GENSCHEMA:-$root/../shared/tools/genschema.py}"
[[ -x /usr/bin/time ]] || { echo "raster_export_bench.sh: /usr/bin/time is not installed (package time)" >&2; exit 1; }
for tool in "$ketterly" ${baseline:+"$baseline"}; do
  [[ -x "$tool" ]] || { echo "raster_export_bench.sh: $tool is not a program" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

generate() { # tables file
  if [[ -f "$genschema" ]]; then
    python3 "$genschema" "$1" "$2" > /dev/null
  else
    [[ -x "$generator" ]] || { echo "raster_export_bench.sh: build $generator first" >&2; exit 1; }
    "$generator" --generate-shaped "$1" "$2" > /dev/null
  fi
}
generate 100 "$work/hundred.db"
generate 1000 "$work/thousand.db"
[[ -f "$genschema" ]] && echo "schemas: $genschema" || echo "schemas: schema_read_once --generate-shaped (genschema.py not found)"

# name program output database scale -> appends "wall cpu kilobytes bytes" to $work/<name>
run_one() {
  local name="$1" program="$2" out="$3" db="$4" scale="$5"
  local scaling=(--scale "$scale")
  [[ "$scale" == 2 ]] && scaling=() # the default, which builds from before --scale know too
  rm -f "$out"
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$program" --export "$out" "${scaling[@]}" --seed 1 "$db" \
    > /dev/null 2> "$work/err" || { echo "$name failed: $(grep -v XDG_RUNTIME_DIR "$work/err" | head -1)" >&2; exit 1; }
  read -r wall user system kilobytes < "$work/time"
  echo "$wall $(awk "BEGIN {print $user + $system}") $kilobytes $(stat -c %s "$out")" >> "$work/$name"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
report() { # name label
  local file="$work/$1"
  printf '%-34s %8s %8s %9d %12d\n' "$2" "$(cut -d' ' -f1 "$file" | median)" "$(cut -d' ' -f2 "$file" | median)" \
    "$(( $(cut -d' ' -f3 "$file" | sort -n | tail -1) / 1024 ))" "$(cut -d' ' -f4 "$file" | median)"
}

for ((r = 0; r < runs; r++)); do
  run_one png2x "$ketterly" "$work/hundred.png" "$work/hundred.db" 2
  [[ -n "$baseline" ]] && run_one base2x "$baseline" "$work/hundred-base.png" "$work/hundred.db" 2
  run_one pngfit "$ketterly" "$work/thousand.png" "$work/thousand.db" fit
  run_one jpgfit "$ketterly" "$work/thousand.jpg" "$work/thousand.db" fit
done

pixels() { file "$1" | grep -o '[0-9]* x [0-9]*' | head -1; }
echo "100 tables at 2x: $(pixels "$work/hundred.png") pixels; 1,000 tables at fit: $(pixels "$work/thousand.png") pixels"
printf '%-34s %8s %8s %9s %12s\n' export "wall (s)" "cpu (s)" "peak (MB)" "file (bytes)"
report png2x "PNG 2x, 100 tables"
if [[ -n "$baseline" ]]; then
  report base2x "PNG 2x, 100 tables, baseline"
  wall="$(cut -d' ' -f1 "$work/png2x" | median)" base="$(cut -d' ' -f1 "$work/base2x" | median)"
  size="$(cut -d' ' -f4 "$work/png2x" | median)" baseSize="$(cut -d' ' -f4 "$work/base2x" | median)"
  echo "time / baseline: $(awk "BEGIN {printf \"%.3f\", $wall / $base}") (target under 0.5);" \
       "size / baseline: $(awk "BEGIN {printf \"%.3f\", $size / $baseSize}") (target at most 1.3)"
fi
report pngfit "PNG fit, 1,000 tables"
report jpgfit "JPEG fit, 1,000 tables"
