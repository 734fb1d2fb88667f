#!/usr/bin/env python3
"""Writes the two demo workbooks, one per layout, of a realistic rig of a few hundred fixtures.

demo_universe_blocks.xlsx: the universe-block layout. Every type is numbered from 1, as happens
when each department numbers its own fixtures, so the load renumbers the IDs type by type.
demo_columns.xlsx: the column-mapped layout with a title row above the labels, positions, one
fixture ID written twice within a type, so the load shows the duplicate-ID warning, and two
addressing slips for the patch check to find.
"""
import sys
from pathlib import Path

import openpyxl

TAMSA_SHEET = "512オーバーでセルの色変わる条件書式"

# (type name, channel count) as the rig's paperwork writes them.
SPOT = ("Zeta Spot", 16)
WASH = ("Zeta Wash", 14)
PAR = ("LED Par 64", 8)
BEAM = ("Sharpy Beam", 16)
STROBE = ("Atomic Strobe", 4)
BLINDER = ("Blinder 2-Lite", 2)
DIMMER = ("Dimmer", 1)
HAZER = ("ヘイザー", 2)
MSPOT = ("ムービングスポット", 16)

# Universe blocks: (universe, position, [(type, count)]).
BLOCKS = [
    (1, "FOH Truss", [(SPOT, 12), (WASH, 12)]),
    (2, "Mid Truss", [(BEAM, 16), (PAR, 24)]),
    (3, "Upstage Truss", [(SPOT, 12), (STROBE, 8), (BLINDER, 8)]),
    (4, "Floor", [(PAR, 32), (WASH, 8), (MSPOT, 8)]),
    (5, "Side Booms", [(DIMMER, 96), (HAZER, 2)]),
]


def universe_block_workbook(path: Path) -> int:
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = TAMSA_SHEET
    ws.cell(row=1, column=1, value="DMXアドレス表 (デモ)")
    fixtures = 0
    for block_index, (universe, position, types) in enumerate(BLOCKS):
        col = 1 + 3 * block_index  # a gap column between blocks
        ws.cell(row=7, column=col, value=position)
        ws.cell(row=8, column=col, value="ID")
        ws.cell(row=8, column=col + 1, value="Address")
        ws.cell(row=9, column=col, value=universe)
        ws.cell(row=9, column=col + 1, value=f"univ:{universe}")
        row = 10
        address = 1
        for (name, channels), count in types:
            ws.cell(row=row, column=col, value=name)
            ws.cell(row=row, column=col + 1, value=f"{channels}ch")
            row += 1
            for fixture in range(1, count + 1):
                ws.cell(row=row, column=col, value=fixture)
                ws.cell(row=row, column=col + 1, value=address)
                address += channels
                row += 1
                fixtures += 1
            row += 1  # one empty row between types is allowed
    wb.save(path)
    return fixtures


def column_workbook(path: Path) -> int:
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Patch"
    ws.append(["アドレス表 2026 ツアー", None, None, None, None, None])
    ws.append(["No", "機材名", "FID", "Univ", "Addr", "設置場所"])
    rows = 0
    plan = [
        (SPOT, 101, 12, "FOH Truss", 1),
        (SPOT, 113, 12, "Upstage Truss", 1),
        (WASH, 201, 24, "Mid Truss", 2),
        (BEAM, 301, 16, "Upstage Truss", 3),
        (MSPOT, 351, 8, "Side Booms", 3),
        (PAR, 401, 48, "Floor", 4),
        (PAR, 449, 12, "FOH Truss", 5),
        (STROBE, 501, 8, "Mid Truss", 5),
        (BLINDER, 601, 16, "FOH Truss", 5),
        (DIMMER, 701, 48, "Side Booms", 6),
        (HAZER, 801, 2, "", 7),
    ]
    next_address = {}  # universe -> next free address, so no two fixtures share channels
    for (name, channels), first_id, count, position, universe in plan:
        address = next_address.get(universe, 1)
        for n in range(count):
            fid = first_id + n
            if name == "LED Par 64" and first_id == 401 and n == count - 1:
                fid = first_id  # the ID written twice within one type
            at = address
            # Two typing slips of the kind "パッチ確認" is there to catch: a strobe typed two
            # channels too low, so it shares channels with its neighbour, and a floor Par
            # that runs past channel 512.
            if name == "Atomic Strobe" and n == count - 1:
                at = address - 2
            if name == "LED Par 64" and first_id == 401 and n == count - 2:
                at = 509
            rows += 1
            ws.append([rows, f"{name} ({channels}ch) {n + 1}", fid, universe, at, position or None])
            address += channels
        next_address[universe] = address
    wb.save(path)
    return rows


def main() -> None:
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(".")
    out.mkdir(parents=True, exist_ok=True)
    a = universe_block_workbook(out / "demo_universe_blocks.xlsx")
    b = column_workbook(out / "demo_columns.xlsx")
    print(f"demo workbooks: {a} fixtures (universe blocks), {b} fixtures (columns)")


if __name__ == "__main__":
    main()
