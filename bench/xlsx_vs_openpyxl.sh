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

now() { date +%s.%N; }
t0=$(now)
"$bench" --mode reader-once "$book" >/dev/null
t1=$(now)
"$python" - "$book" <<'PY'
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
t2=$(now)
ours=$(awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}')
theirs=$(awk -v a="$t1" -v b="$t2" 'BEGIN{print b-a}')
printf 'ours (whole process):     %.3f s\n' "$ours"
printf 'openpyxl read-only:       %.3f s\n' "$theirs"
printf 'speed-up: %.1fx (target >= 12x)\n' "$(awk -v a="$theirs" -v b="$ours" 'BEGIN{print a/b}')"
