"""Reads a workbook of plexaro-tool report with openpyxl and checks it against the records it
was made from: the four sheets in order, each header row frozen with an autofilter over the
table, every column given a width at least as wide as its header, and the patch sheet's rows
in the records' order with numbers as numbers and addresses as texts.

    python3 report_openpyxl_check.py WORKBOOK RECORDS.jsonl
Prints SKIPPED and the reason where openpyxl cannot be imported.
"""
import json
import sys

try:
    import openpyxl
    from openpyxl.utils import get_column_letter
except ImportError as error:
    print(f"SKIPPED: openpyxl is not installed for {sys.executable}: {error}")
    sys.exit(0)


def wide(text):
    return sum(2 if ord(c) >= 0x2E80 else 1 for c in str(text))


def main():
    workbook_path, records_path = sys.argv[1], sys.argv[2]
    with open(records_path, encoding="utf-8") as f:
        records = [json.loads(line) for line in f if line.strip()]
    wb = openpyxl.load_workbook(workbook_path)
    assert wb.sheetnames == ["パッチ", "ユニバース", "所見", "グループ"], wb.sheetnames
    for ws in wb.worksheets:
        headers = [c.value for c in ws[1]]
        last = get_column_letter(len(headers))
        assert ws.freeze_panes == "A2", (ws.title, ws.freeze_panes)
        assert ws.auto_filter.ref == f"A1:{last}{ws.max_row}", (ws.title, ws.auto_filter.ref)
        for col, header in enumerate(headers, start=1):
            width = ws.column_dimensions[get_column_letter(col)].width
            assert width >= wide(header), (ws.title, header, width)
        assert ws.cell(row=1, column=1).font.b, ws.title

    ws = wb["パッチ"]
    headers = [c.value for c in ws[1]]
    rows = list(ws.iter_rows(min_row=2, values_only=True))
    assert len(rows) == len(records), (len(rows), len(records))
    at = {name: headers.index(name) for name in headers}
    for record, row in zip(records, rows):
        assert row[at["Fixture ID"]] == record["fixture_id"], row
        assert row[at["機材名"]] == record["fixture_name_raw"], row
        assert row[at["ユニバース"]] == record["universe"], row
        assert row[at["アドレス"]] == record["address"], row
        start = f"{record['universe']}.{record['address']:03d}"
        assert row[at["開始"]] == start, row
        assert isinstance(row[at["終了"]], str), row
        assert row[at["設置場所"]] == (record["position"] or None), row
        assert ws.cell(row=2, column=at["開始"] + 1).number_format == "@"
    groups = list(wb["グループ"].iter_rows(min_row=2, values_only=True))
    assert [g[0] for g in groups] == list(range(1, len(groups) + 1)), groups
    assert all(g[3].startswith("Fixture ") for g in groups), groups
    print(f"openpyxl: {len(rows)} fixtures, {len(groups)} groups, "
          f"{wb['所見'].max_row - 1} findings, {wb['ユニバース'].max_row - 1} universes")


main()
