#!/usr/bin/env bash
# Times whole `ketterly --json --seed 7` runs on the given database files: wall and CPU seconds
# (user + system) and peak resident memory from /usr/bin/time, each file's runs interleaved with the
# others', median and min-max per file, and the ratio of each file's median wall time to the first
# file's. With --baseline, another build's program runs in turn with ours on each file and must
# print the same text, byte for byte.
#
#   bench/compare_json.sh [-n RUNS] [--baseline PROGRAM] DB...
#
# The databases are generated beforehand, for example with the schema generator the figures in
# bench/README.md were taken with: `genschema.py 1000 /tmp/g1000.db` and likewise 10000 and 30000.
# Environment: BUILD_DIR (default build/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
runs=3
baseline=""
while [ $# -gt 0 ]; do
  case "$1" in
    -n) runs="$2"; shift 2 ;;
    --baseline) baseline="$2"; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "usage: bench/compare_json.sh [-n RUNS] [--baseline PROGRAM] DB..." >&2
  exit 2
fi
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }
cmake --build "$build" --target ketterly >/dev/null
ours="$build/ketterly"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

programs=(ours)
[ -n "$baseline" ] && programs+=(baseline)
program_path() { if [ "$1" = ours ]; then echo "$ours"; else echo "$baseline"; fi; }

# One run: appends "wall cpu peakKB" to $work/<program>.<file index>.
run_once() {
  local name="$1" index="$2" db="$3"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$(program_path "$name")" --json --seed 7 "$db" \
    >"$work/$name.$index.json"
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time" >>"$work/$name.$index"
}

echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 0; r < runs; r++)); do
  index=0
  for db in "$@"; do
    for name in "${programs[@]}"; do
      run_once "$name" "$index" "$db"
    done
    if [ -n "$baseline" ] && ! cmp -s "$work/ours.$index.json" "$work/baseline.$index.json"; then
      echo "DIFFERENT OUTPUT: $db" >&2
      exit 1
    fi
    index=$((index + 1))
  done
done

# median, min and max of a column of numbers
stats() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s (%s-%s)", m, v[1], v[NR] }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for name in "${programs[@]}"; do
  echo "$name: $(program_path "$name"), $runs runs per file"
  printf '%-28s %-22s %-22s %-18s %s\n' file "wall s" "cpu s" "peak MB" "wall / first file's"
  index=0
  first=""
  for db in "$@"; do
    wall="$(cut -d' ' -f1 "$work/$name.$index" | median)"
    [ -n "$first" ] || first="$wall"
    printf '%-28s %-22s %-22s %-18s %s\n' "$(basename "$db")" \
      "$(cut -d' ' -f1 "$work/$name.$index" | stats)" \
      "$(cut -d' ' -f2 "$work/$name.$index" | stats)" \
      "$(awk '{ print int($3 / 1024) }' "$work/$name.$index" | stats)" \
      "$(awk -v a="$wall" -v b="$first" 'BEGIN { printf "%.1f", a / b }')"
    index=$((index + 1))
  done
done
[ -z "$baseline" ] || echo "ours and the baseline printed the same text for every file"
