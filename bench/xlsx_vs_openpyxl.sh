#!/usr/bin/env bash
# Whole-process comparison at ROWS fixtures on three workbooks: the column-mapped one of the
# reader bench (shared strings, 6 columns), the column-mapped one of bench_addresslist_readers
# (inline strings) and its universe-block one. For each: `plexaro-tool read` (open, read the
# sheet, make the records, print them as JSON lines), openpyxl in read-only mode iterating every
# value, and the floor: a process that only inflates the sheet and shared-strings parts. Runs
# alternate; medians of wall time, CPU time (user + sys) and peak memory are printed with the
# machine's load, since a busy machine moves single runs a lot.
# Usage: bench/xlsx_vs_openpyxl.sh BUILD_DIR [ROWS] [RUNS] [CPUS] [BASE_DIR]
#   BUILD_DIR  a Release tree with plexaro-tool, bench_addresslist_xlsx and
#              bench_addresslist_readers built
#   CPUS       a taskset CPU list (such as 2,3) that every process is pinned to ('' for none)
#   BASE_DIR   a second Release tree (an earlier version, say) whose plexaro-tool takes its turn
#              in the same alternation, so that both are held against the same openpyxl and
#              floor figures: openpyxl's own time moves with the machine as much as ours does
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR [ROWS] [RUNS] [CPUS] [BASE_DIR]}
rows=${2:-100000}
runs=${3:-5}
cpus=${4:-}
base=${5:-}
python=/usr/bin/python3
[ -x "$python" ] || python=python3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_addresslist_xlsx" --generate "$rows" "$work/shared.xlsx"
"$build/bench/bench_addresslist_readers" --write simple "$rows" "$work/inline.xlsx"
"$build/bench/bench_addresslist_readers" --write tamsa "$rows" "$work/blocks.xlsx"

cat >"$work/openpyxl_read.py" <<'PY'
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

cat >"$work/compare.py" <<'PY'
import os, resource, statistics, subprocess, sys, time, zipfile

build, work, rows, runs, cpus, base = sys.argv[1:3] + [int(sys.argv[3]), int(sys.argv[4])] + sys.argv[5:7]
tool = os.path.join(build, "src", "cli", "plexaro-tool")
base_tool = os.path.join(base, "src", "cli", "plexaro-tool") if base else None
floor = [os.path.join(build, "bench", "bench_addresslist_xlsx"), "--mode", "inflate-once"]
simple = ["read", "--layout", "simple", "--header-row", "0"]
books = [
    ("column-mapped, shared strings", "shared.xlsx",
     simple + ["--name", "器具名", "--id", "ID", "--universe", "ユニバース", "--address", "アドレス",
               "--position", "位置"]),
    ("column-mapped, inline strings", "inline.xlsx",
     simple + ["--name", "Fixture", "--id", "ID", "--universe", "Universe", "--address", "Address",
               "--position", "Position"]),
    ("universe blocks", "blocks.xlsx", ["read", "--layout", "tamsa"]),
]
pin = ["taskset", "-c", cpus] if cpus else []


def once(command):
    # The peak comes from /usr/bin/time: a child of this process would count this process's own
    # memory in its peak (its fork copies it, and a vfork shares it up to the exec).
    peak_file = os.path.join(work, "peak")
    start = time.perf_counter()
    status = subprocess.call(["/usr/bin/time", "-f", "%M", "-o", peak_file] + pin + command,
                             stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"failed: {' '.join(command)}")
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = usage.ru_utime + usage.ru_stime - once.cpu_so_far
    once.cpu_so_far += cpu
    with open(peak_file) as f:
        return wall, cpu, int(f.read().split()[-1]) / 1024


once.cpu_so_far = 0.0


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


print(f"{rows} fixtures, median of {runs} alternating runs"
      + (f", pinned to CPUs {cpus}" if cpus else "") + f"; load before: {load()}")
results = []
for title, name, arguments in books:
    path = os.path.join(work, name)
    with subprocess.Popen([tool] + arguments + [path], stdout=subprocess.PIPE) as child:
        count = sum(chunk.count(b"\n") for chunk in iter(lambda: child.stdout.read(1 << 16), b""))
    once.cpu_so_far = sum(resource.getrusage(resource.RUSAGE_CHILDREN)[:2])
    if count != rows:
        sys.exit(f"plexaro-tool printed {count} records for {name}, not {rows}")
    with zipfile.ZipFile(path) as z:
        sheet_mib = z.getinfo("xl/worksheets/sheet1.xml").file_size / 2**20
    commands = {"ours": [tool] + arguments + [path],
                "openpyxl": [sys.executable, os.path.join(work, "openpyxl_read.py"), path],
                "floor": floor + [path]}
    if base_tool:
        commands["base"] = [base_tool] + arguments + [path]
    times = {k: [] for k in commands}
    for _ in range(runs):
        for k, command in commands.items():
            times[k].append(once(command))
    med = {k: tuple(statistics.median(x[i] for x in v) for i in range(3)) for k, v in times.items()}
    results.append((title, sheet_mib, med, times))
print(f"load after: {load()}")
print(f"{'workbook':32s} {'plexaro-tool':>22s} {'openpyxl':>9s} {'floor':>7s} {'vs openpyxl':>12s} "
      f"{'vs floor':>9s} {'peak':>9s} {'sheet':>9s}")
for title, sheet_mib, med, times in results:
    p, f = med["openpyxl"], med["floor"]
    for who in ("ours", "base") if "base" in med else ("ours",):
        o = med[who]
        name = title if who == "ours" else "  the same, BASE_DIR"
        print(f"{name:32s} {o[0]:7.3f} s ({o[1]:5.3f} CPU) {p[0]:7.2f} s {f[0]:6.3f} s "
              f"{p[0] / o[0]:10.1f}x {o[0] / f[0]:8.2f}x {o[2]:6.1f} MiB {sheet_mib:5.1f} MiB")
        print(f"{'':32s} runs: {' '.join(f'{w:.3f}' for w, _, _ in times[who])}")
print("goal at 100,000 fixtures: >= 35x openpyxl read-only, <= 3x the floor, peak memory under 2x"
      " the inflated sheet")
PY
"$python" "$work/compare.py" "$build" "$work" "$rows" "$runs" "$cpus" "$base"
