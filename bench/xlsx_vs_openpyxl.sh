#!/usr/bin/env bash
# Whole-process comparison: our workbook reader versus openpyxl in read-only mode, each reading
# every value of the same 100,000-row column-mapped sheet once.
# Usage: bench/xlsx_vs_openpyxl.sh BUILD_DIR [ROWS]    (BUILD_DIR: a Release build)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ROWS]}
rows=${2:-100000}
bench="$build/bench/bench_addresslist_xlsx"
python=/usr/bin/python3
[ -x "$python" ] || python=python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
book="$work/address.xlsx"
"$bench" --generate "$rows" "$book"

cat >"$work/read.py" <<'PY'
import sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
ws = wb[wb.sheetnames[0]]
n = 0
for row in ws.iter_rows(values_only=True):
    for v in row:
        if v is not None:
            n += 1
print(n)
PY

# Prints "wall cpu" seconds of one whole process (cpu = user + sys, needs /usr/bin/time).
timed() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null
    awk '{print $1, $2 + $3}' "$work/t"
  else
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN{print b - a, b - a}'
  fi
}

read -r ours_wall ours_cpu < <(timed "$bench" --mode reader-once "$book")
read -r theirs_wall theirs_cpu < <(timed "$python" "$work/read.py" "$book")
printf 'ours (whole process):     %.3f s wall, %.3f s CPU\n' "$ours_wall" "$ours_cpu"
printf 'openpyxl read-only:       %.3f s wall, %.3f s CPU\n' "$theirs_wall" "$theirs_cpu"
printf 'speed-up: %.1fx wall, %.1fx CPU (target >= 12x)\n' \
  "$(awk -v a="$theirs_wall" -v b="$ours_wall" 'BEGIN{print a / b}')" \
  "$(awk -v a="$theirs_cpu" -v b="$ours_cpu" 'BEGIN{print a / b}')"
