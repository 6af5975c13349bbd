#!/usr/bin/env bash
# The data browser's first page of a 1,000,000-row table: Ketterly (data_first_page: open and
# count, open again and fetch 500 rows, exit) against the sqlite3 shell running the same COUNT and
# SELECT (the statement texts Ketterly builds, the limit and offset written in) on the same file,
# for a table with an index to count by (orders) and one without (events). Whole processes,
# interleaved run by run (the order alternates), after one untimed warm-up run of each. Prints
# the median of each, the ratio and whether the targets hold: under 200 ms, and at most 1.5 times
# the shell's time.
#
# Usage: bench/compare_data_shell.sh [RUNS]   (default 15; after scripts/build.sh --all, or set BUILD_DIR)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
runs="${1:-15}"
loader="$build/bench/data_first_page"
command -v sqlite3 > /dev/null || { echo "compare_data_shell.sh: sqlite3 is not installed" >&2; exit 1; }
[[ -x "$loader" ]] || { echo "compare_data_shell.sh: build $loader first" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rows=1000000
db="$work/rows.db"
"$loader" --generate "$rows" "$db"

# Microseconds from bash's own clock, read in place: no `date` or subshell inside a timing.
time_us() {
  local start=$EPOCHREALTIME
  "$@"
  local end=$EPOCHREALTIME
  echo $((10#${end/[.,]/} - 10#${start/[.,]/}))
}
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
ms() { awk -v m="$1" 'BEGIN {printf "%.1f", m / 1000}'; }

echo "date: $(date -u +%Y-%m-%dT%H:%M:%SZ), $(nproc) cores, $(sqlite3 --version | cut -d' ' -f1-2 | sed 's/^/sqlite3 /')"
echo "database: $rows rows in each of two tables ($(stat -c %s "$db") bytes, $(df -T "$work" | awk 'NR == 2 {print $2}'))"
echo "runs: $runs each, whole processes, interleaved"

for table in orders events; do
  "$loader" --statements "$table" > "$work/$table.sql"
  # Both must have done the whole work: our count, page size and last id, and the shell's count
  # and number of rows (quoted output, one line a row, for this check only).
  ours_read="$("$loader" "$db" "$table")"
  if [[ "$ours_read" != "$rows 500 500" ]]; then
    echo "compare_data_shell.sh: data_first_page read '$ours_read' from $table" >&2
    exit 1
  fi
  shell_read="$(sqlite3 -readonly -cmd '.mode quote' "file:$db?immutable=1" < "$work/$table.sql" | awk 'NR == 1 {c = $1} END {print c, NR - 1}')"
  if [[ "$shell_read" != "$rows 500" ]]; then
    echo "compare_data_shell.sh: the shell read '$shell_read' from $table" >&2
    exit 1
  fi

  run_ours() { "$loader" "$db" "$table" > /dev/null; }
  run_shell() { sqlite3 -readonly "file:$db?immutable=1" < "$work/$table.sql" > /dev/null; }
  run_ours; run_shell
  ours=() shell=()
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      ours+=("$(time_us run_ours)"); shell+=("$(time_us run_shell)")
    else
      shell+=("$(time_us run_shell)"); ours+=("$(time_us run_ours)")
    fi
  done
  m_ours=$(median "${ours[@]}")
  m_shell=$(median "${shell[@]}")
  echo
  echo "table $table:"
  echo "  Ketterly (data_first_page): median $(ms "$m_ours") ms  [${ours[*]} us]"
  echo "  sqlite3 shell, immutable:   median $(ms "$m_shell") ms  [${shell[*]} us]"
  awk -v a="$m_ours" -v b="$m_shell" 'BEGIN {
    ratio = a / b
    printf "  ratio Ketterly/shell: %.2f\n", ratio
    if (ratio <= 1.5) printf "  target ratio <= 1.5: met\n"
    else printf "  target ratio <= 1.5: MISSED by %.0f%%\n", (ratio / 1.5 - 1) * 100
    if (a < 200000) printf "  target first page < 200 ms: met\n"
    else printf "  target first page < 200 ms: MISSED by %.1f ms\n", (a - 200000) / 1000
  }'
done
