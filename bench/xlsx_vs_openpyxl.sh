#!/usr/bin/env bash
# Whole-process comparison on the same 100,000-row column-mapped workbook: `plexaro-tool read
# --layout simple` (open, read the sheet, make the records, print them as JSON lines) versus
# openpyxl in read-only mode iterating every value. Runs alternate; medians are printed, with the
# machine's load, since a busy machine moves single runs a lot.
# Usage: bench/xlsx_vs_openpyxl.sh BUILD_DIR [ROWS] [RUNS]    (BUILD_DIR: a Release build)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ROWS] [RUNS]}
rows=${2:-100000}
runs=${3:-5}
bench="$build/bench/bench_addresslist_xlsx"
tool="$build/src/cli/plexaro-tool"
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

ours=("$tool" read --layout simple --header-row 0 --name 器具名 --id ID --universe ユニバース
      --address アドレス --position 位置 "$book")
theirs=("$python" "$work/read.py" "$book")
records=$("${ours[@]}" | wc -l)
[ "$records" -eq "$rows" ] || { echo "plexaro-tool printed $records records, not $rows" >&2; exit 1; }

# Appends "wall cpu" seconds of one whole process to FILE (cpu = user + sys).
timed() {
  local file=$1
  shift
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null
    awk '{print $1, $2 + $3}' "$work/t" >>"$file"
  else
    local t0 t1
    t0=$(date +%s.%N); "$@" >/dev/null; t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN{print b - a, b - a}' >>"$file"
  fi
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
: >"$work/ours"
: >"$work/theirs"
for _ in $(seq "$runs"); do
  timed "$work/ours" "${ours[@]}"
  timed "$work/theirs" "${theirs[@]}"
done
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
ours_wall=$(awk '{print $1}' "$work/ours" | median)
ours_cpu=$(awk '{print $2}' "$work/ours" | median)
theirs_wall=$(awk '{print $1}' "$work/theirs" | median)
theirs_cpu=$(awk '{print $2}' "$work/theirs" | median)
printf 'median of %d runs each\n' "$runs"
printf 'plexaro-tool read (whole process): %.3f s wall, %.3f s CPU   runs: %s\n' \
  "$ours_wall" "$ours_cpu" "$(awk '{printf "%s ", $1}' "$work/ours")"
printf 'openpyxl read-only:                %.3f s wall, %.3f s CPU   runs: %s\n' \
  "$theirs_wall" "$theirs_cpu" "$(awk '{printf "%s ", $1}' "$work/theirs")"
printf 'speed-up: %.1fx wall, %.1fx CPU (target >= 12x)\n' \
  "$(awk -v a="$theirs_wall" -v b="$ours_wall" 'BEGIN{print a / b}')" \
  "$(awk -v a="$theirs_cpu" -v b="$ours_cpu" 'BEGIN{print a / b}')"
