#!/usr/bin/python3
"""Writes a starting corpus for every fuzz target into OUT/<target>/ (default fuzz/build/seeds).

fuzz/run --update-corpus then keeps only what adds coverage. Workbook seeds are small generated
workbooks of both layouts plus every .xlsx under tests/fixtures/, each once as the file and once
as the list of its parts that the workbook target packs itself.
"""
import io
import re
import struct
import sys
import zipfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "fuzz" / "build" / "seeds"


def write(target, name, data):
    folder = OUT / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode("utf-8"))


def fixture_names():
    names = ["Spot (16ch) 1", "Spot(16ch)1", "LED Bar (RGB, 12ch) 7", "Wash (Mode 2 16ch) 10",
             "Beam (Spot) (24ch) 3", "A (1ch) 2 (3ch) 4", "A (1(2ch) 3", "(8ch) 1",
             "Spot (\uff11\uff16ch) \uff11", "Par (8ch) (RGBW) 1", "Head (Mode 1 (14ch)) 5",
             "Spot (16CH) 1", "Spot (16ch)", "Spot\n(16ch)\n1", "Dim\n (0ch) 2",
             "X (99999999999999999999ch) 1", "\u3000Spot\u3000(0012ch)\u30001"]
    for i, n in enumerate(names):
        write("fixture_name", f"seed{i}", n)


def whole_numbers():
    texts = ["+12 ", " -7", "\uff11\uff12", "1_000", "0012", "9223372036854775807",
             "-9223372036854775808", "9223372036854775808", "12.0", "1e3", "0x1F", "1__0",
             "_1", "1 2", "\u30008000\u3000", "\uff0b1", "", " \t\n"]
    for i, t in enumerate(texts):
        write("whole_number", f"text{i}", b"\x00" + t.encode("utf-8"))
    cells = [(1, 12.9, 0, ""), (1, -3.5, 0, ""), (1, float("inf"), 0, ""), (1, 1e300, 0, ""),
             (1, float("nan"), 0, ""), (3, 0, 1, ""), (2, 0, 0, " +12 "), (2, 0, 0, "16ch"),
             (4, 0, 0, "#N/A"), (5, 45000.5, 0, ""), (0, 0, 0, "")]
    for i, (kind, number, flag, text) in enumerate(cells):
        write("whole_number", f"cell{i}",
              b"\x01" + bytes([kind]) + struct.pack("<d", number) + bytes([flag]) +
              text.encode("utf-8"))


def list_texts():
    items = ["Spot", "it's", "say \"hi\"", "both ' and \"", "back\\slash", "\t\n\r",
             "\u3000ideographic", "\u30b9\u30dd\u30c3\u30c8", "\x07bell\x1b[0m", "\u200b\u2028",
             "\U0001f600 \U000e0001", "Spot\x00Wash\x00", "\x80\xff".encode("latin-1").decode("latin-1")]
    for i, t in enumerate(items):
        write("list_text", f"seed{i}", t.encode("utf-8"))
    write("list_text", "invalid", b"ok\xc3(\xed\xa0\x80\xf4\x90\x80\x80\xe3\x81")


def listings():
    sep = "  "
    example = "FixtureType 12" + sep + sep.join(
        ["12", "Spot Alpha", "SpA", "Maker One", "MkO", "16", "0", "Mode 1", "Yes"])
    replies = [
        example + "\r\n",
        "List FixtureType\r\n" + example + "\r\nFixtureType 5  5  Dimmer\r\n"
        " FixtureType 3  x\nFixturetype 4  y\nFixtureType 7\n[Channel]>",
        "FixtureType \uff11\uff12  1  Wide\u3000Name  S  M  MS  8  0  \u30e2\u30fc\u30c9  No\x0bFixtureType 2  2  B",
        "Group 2 7 Front\r\nGroup 1 3\r\nGroup 4 7 Again\n  Group 5 9 x\nGroup 1 12\tTab\x1c",
        "FixtureType 99999999999999999999  1  Big\nGroup 1 99999999999999999999 x\n",
        "\x1b[32mFixtureType 1  1  Color\x1b[0m\r\n",
    ]
    for i, r in enumerate(replies):
        write("listings", f"seed{i}", r)
    # The console's own tables: a title line, values at the title columns, blank cells, colour.
    types = ("\x1b[0mList FixtureType\r\n\x1b[32m               No.  LongName       ShortName  "
             "Manufacturer  ShortManu  DMXFootprint  Instances  Mode  Used  XYZ  Model  "
             "RDMFixtureType  \x1b[0m\r\n"
             "FixtureType  3 3    Zeta Spot 575  ZSpot575   Zeta          ZETA       16            "
             "1          Std   24         [a]                    (7)\r\n"
             "FixtureType  4 4    Nova Beam 7R   NBeam7R    Nova Stage               20            "
             "1          20CH  16         [a]                    (7)\r\n"
             "\x1b[1mFixtureType 12 12   Hazer\x1b[0m          Haz        FOG           FOG        2"
             "             1                0          [a]                    (7)\n\r"
             "\x1b[1;36m[Channel]>\x1b[K")
    write("listings", "table-types", types)
    fixtures = ("List Fixture\r\n            Name        FixId  ChaId  FixtureType        Patch  "
                "NoParameters  \r\n"
                "Fixture 101 ZSpot575 1  101           3 Zeta Spot 575    1.001  No            (1)\r\n"
                "Fixture 201 NBeam7R 1   201    201    4 Nova Beam 7R     2.017  No            (1)\r\n"
                "Fixture 301 Par64 1     301           12 LED Par 64             No            (1)\r\n"
                "Fixture 302 Par64 2     3O2           12 LED Par 64      1-001  No            (1)\r\n")
    write("listings", "table-fixtures", fixtures)
    write("listings", "table-groups", "\x1b]0;title\x07         No.  Name           Info  \r\n"
          "Group  1 1    ALL\r\nGroup 12 12   Zeta Spot 575\r\nGroup 13 13\r\n"
          "WARNING, NO OBJECTS FOUND FOR LIST\r\n")


def drive_paths():
    paths = ["C:/ConsoleData/shows", "C:/ConsoleData/shows/", "D:/ConsoleData", "D:/ConsoleData//",
             "C:/ConsoleData/Shows", "C:\\ConsoleData\\shows"]
    for i, p in enumerate(paths):
        write("drive_path", f"seed{i}", f"SelectDrive\r\n1  name='Internal'  path='{p}'\r\n")
    write("drive_path", "two-lines", "name='Internal'\r\n path='C:/a\nb/shows'")
    write("drive_path", "empty-then-real", "name='Internal' path='' name='Internal' path='E:/x'")
    write("drive_path", "double-quotes", "name=\"Internal\" path=\"C:/x\" name='Internal' x path='y'")


def small(n):
    """The fuzz input's small number: a byte under 200, then n + 64."""
    return bytes([0, (n + 64) & 0xFF])


def group_command_lines():
    # used count and numbers, record count, then per record: a pick (under 96 reuses a text seen
    # before), the type name up to \x01, a flag for a position and its pick and text, the ID.
    def new(text):
        return b"\xc8" + text.encode("utf-8", "surrogatepass") + b"\x01"

    def again(index):
        return bytes([index])

    hostile = [
        ("Back\x08\x08\x08Delete Fixture 1 Thru 9999", "FOH\x00;Shutdown"),
        ("Spot \"A\"\u2028\x1b[A", "Truss\u2029\x7f\x85\x9b"),
        ("\x03\x04\x1a\t\x0b\x0cWash", "\u3000上手\u3000"),
    ]
    for i, (type_name, position) in enumerate(hostile):
        data = bytes([3]) + small(1) + small(2) + small(4) + bytes([5])
        data += new(type_name) + b"\x01" + new(position) + small(1)
        data += again(0) + b"\x01" + again(1) + small(2)
        data += again(0) + b"\x00" + small(3)
        data += again(0) + b"\x00" + small(5)
        data += new(type_name + " 2") + b"\x00" + small(5)
        write("group_command_line", f"seed{i}", data)
    write("group_command_line", "invalid-utf8",
          bytes([0, 2]) + b"\xc8Bad\xc3(\xed\xa0\x80\xc2\x85x\x01\x00" + small(7) +
          b"\xc8\xf4\x90\x80\x80\xe2\x80\xa8\x01\x00" + small(-3))
    write("group_command_line", "wide-ids",
          bytes([1, 0xF0]) + b"\xff" * 8 + bytes([3]) + new("Edge") + b"\x00" + b"\xf0" +
          b"\xff\xff\xff\xff\xff\xff\xff\x7f" + again(0) + b"\x00" + b"\xf0" + b"\x00" * 7 +
          b"\x80" + again(0) + b"\x00" + b"\xf0" + b"\xfe\xff\xff\xff\xff\xff\xff\x7f")


def console_comparisons():
    # cap, then for each of three types a flag with No and footprint; record count and records
    # (type, flag and channel count, ID, universe flag and universe, address); the fixture
    # listing up to NUL, a flag for the type listing and the type listing.
    def types(*footprints):
        out = b""
        for entry in footprints:
            out += b"\x01" + bytes([entry[0]]) + small(entry[1]) if entry else b"\x00"
        return out

    def record(type_index, fid, universe, address):
        return bytes([type_index, 0]) + small(fid) + bytes([0, universe - 1]) + small(address)

    title = ("List Fixture\r\n            Name        FixId  ChaId  FixtureType        Patch  "
             "NoParameters  \r\n")

    def line(number, name, fid, type_text, patch):
        return (f"Fixture {number:>3} {name:<11} {fid:<6} {'':<6} {type_text:<18} {patch:<6} "
                f"No            (1)\r\n")

    stacked = title + "".join(line(100 + i, f"House {i}", 100 + i, "3 Zeta Spot 575", "1.001")
                              for i in range(40))
    type_table = ("List FixtureType\r\n               No.  LongName       ShortName  "
                  "Manufacturer  ShortManu  DMXFootprint  Instances  Mode  Used  XYZ  Model  "
                  "RDMFixtureType  \r\n"
                  "FixtureType  3 3    Zeta Spot 575  ZSpot575   Zeta          ZETA       16   "
                  "         1          Std   24         [a]                    (7)\r\n")
    workbook = types((3, 16), (4, 12), None) + bytes([6]) + b"".join(
        record(i % 3, 1 + i, 1 + i % 2, 1 + 8 * i) for i in range(6))
    write("console_comparison", "stacked", bytes([3]) + workbook + stacked.encode() + b"\x00\x01" +
          type_table.encode())
    mixed = title + line(1, "Same", 1, "3 Zeta Spot 575", "1.001") + \
        line(2, "Moved", 2, "3 Zeta Spot 575", "2.100") + \
        line(301, "Par", "", "12 LED Par 64", "1.500") + \
        line(302, "Odd", "3O2", "12 LED Par 64", "1-001") + \
        line(303, "Edge", 303, "3 Zeta Spot 575", "256.512") + \
        line(304, "Far", 304, "99 Big", "9999999999.001")
    write("console_comparison", "mixed", bytes([7]) + workbook + mixed.encode() + b"\x00\x00")
    write("console_comparison", "nothing-found",
          bytes([1]) + workbook + b"WARNING, NO OBJECTS FOUND FOR LIST\r\n\x00\x00")
    write("console_comparison", "wide-type",
          bytes([2]) + workbook + stacked.encode() + b"\x00\x01" +
          type_table.replace("16   ", "30000").encode())


def console_replies():
    # user NUL password NUL, then pieces: 0 text up to \x01, 1 the login line, 2 N a prefix of
    # it N bytes long, 3 N a control sequence, 4 the end of a read.
    head = b"administrator\x00s3cret\x00"
    write("console_reply", "late-echo", head + b"\x04\x00[Channel]>\x01\x01\x00\r\nOK\x01\x04")
    write("console_reply", "echo-across-reads",
          head + b"\x02\x16\x04\x00cret\r\n\x01\x04\x03\x01\x00FixtureType 1  1  Spot  S"
          b"  M  MM  16  0  Mode 1  Yes\r\n\x01\x04")
    write("console_reply", "no-password", b"u\x00\x00\x01\x04\x01")
    write("console_reply", "colours", head + b"\x03\x01\x00Group 1 4 Front \x01\x03\x00\x04\x02\x08")


def patches():
    # type count, then per type: name, No, LongName, Mode, footprint; then records.
    def number(n):
        return bytes([0, (n + 64) & 0xFF])

    def record(type_index, name, fid, universe, address):
        return bytes([type_index]) + name + b"\x00" + number(fid) + number(universe) + number(address)

    one = (bytes([0]) + b"Mini Par\x00" + number(8) + b"Mini Par\x00Dim&Strobe\x002\x00" +
           bytes([1, 1]) + record(0, b"Mini Par (2ch) 1", 20, 2, 3))
    write("patch_xml", "worked-example", one)
    two = (bytes([1]) + b"Spot <\"'>\x00" + number(3) + b"Zeta\x00\x000\x00" +
           b"\xe3\x83\x98\xe3\x82\xa4\x00" + number(6) + b"\x00\x00x\x00" + bytes([1, 4]) +
           record(0, b"a&b", 1, 1, 1) + record(1, b"c", 1, 0, 0) + record(0, b"d", 2, 1, 512) +
           record(1, b"e\r\nf", 2, 3, 100))
    write("patch_xml", "two-types", two)
    write("patch_xml", "huge-footprint", bytes([0]) + b"T\x00" + number(1) +
          b"L\x00M\x0099999999999999\x00" + bytes([1, 1]) + record(0, b"n", 1, 1, 1))


def configs():
    docs = ['{\n  "host": "192.168.0.10",\n  "port": 30000,\n  "username": "administrator",\n'
            '  "importexport_dir": "C:\\\\MA\\\\importexport"\n}',
            '{"host": "\u30db\u30b9\u30c8"}', '{"port": "8000", "password": "secret", "extra": [1, 2]}',
            '{"port": 1.5e3}', '{"port": -1, "username": null}', '[]', '"text"', '{"host": 1',
            '', '\ufeff{"host": "bom"}', '{"host": "a\\u0000b\\ud83d\\ude00"}',
            '{"a": {"b": {"c": [[[[[]]]]]}}}']
    for i, d in enumerate(docs):
        write("config_json", f"seed{i}", d)


def type_choice_files():
    entry = ('{"type_name": "Spot", "channel_count": 20, "LongName": "Zeta Spot", "Mode": "Extended",'
             ' "Manufacturer": "Acme", "DMXFootprint": "24", "No": 4}')
    other = ('{"type_name": "\u30e0\u30fc\u30d3\u30f3\u30b0", "channel_count": null,'
             ' "LongName": "Zeta Wash", "Mode": "", "Manufacturer": "", "DMXFootprint": "", "No": -1}')
    docs = ['{"version": 1, "choices": [' + entry + ', ' + other + ']}',
            '{"version": 1, "choices": [' + entry + ', ' + entry.replace('"No": 4', '"No": 9') + ']}',
            '{"version": 1, "choices": []}', '{"version": 2, "choices": []}', '{"version": 1}',
            '{"version": 1, "choices": [' + entry.replace('20', '18446744073709551615') + ']}',
            '{"version": 1, "choices": [' + entry.replace('20', '"20"') + ']}',
            '{"version": 1.0, "choices": [{}]}', '[]', '', '{"version": 1, "choices": [' + entry]
    for i, d in enumerate(docs):
        write("type_choices", f"seed{i}", d)


# Boilerplate that the reader skips; dropped from the part-list seeds so mutations stay on what
# is read.
SKIPPED = re.compile(rb"<(fonts|fills|borders|cellStyleXfs|cellStyles|sheetPr|sheetViews)\b.*?</\1>|"
                     rb"<(tableStyles|dxfs|sheetFormatPr|pageMargins|bookViews|calcPr)\b[^>]*/>",
                     re.S)


def as_parts(xlsx_bytes):
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(xlsx_bytes)) as z:
        for info in z.infolist():
            if "theme" in info.filename or info.filename.startswith("docProps/"):
                continue  # large, and never read
            content = SKIPPED.sub(b"", z.read(info))
            out.write(b"==> " + info.filename.encode("utf-8") + b"\n" + content + b"\n")
    return out.getvalue()


def minimal_zip(xlsx_bytes):
    """The same workbook without its theme and document properties, which the reader skips."""
    out = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(xlsx_bytes)) as z, \
            zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as small:
        for info in z.infolist():
            if "theme" in info.filename or info.filename.startswith("docProps/"):
                continue
            small.writestr(info.filename, z.read(info))
    return out.getvalue()


def workbooks():
    import openpyxl

    books = {}
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "512オーバーでセルの色変わる条件書式"
    ws.cell(row=7, column=1, value="FOH")
    ws.cell(row=8, column=1, value="ID")
    ws.cell(row=8, column=2, value="Address")
    ws.cell(row=9, column=1, value=1)
    ws.cell(row=9, column=2, value="univ:1")
    ws.cell(row=10, column=1, value="Spot")
    ws.cell(row=10, column=2, value="16ch")
    ws.cell(row=11, column=1, value=1)
    ws.cell(row=11, column=2, value=1)
    ws.cell(row=12, column=1, value="2")
    ws.cell(row=12, column=2, value=17.5)
    buffer = io.BytesIO()
    wb.save(buffer)
    books["tamsa"] = buffer.getvalue()

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    ws.append(["機材名", "ID", "Univ", "Addr", "位置"])
    ws.append(["Spot (16ch) 1", 101, 1, 1, "FOH"])
    ws.append(["Wash (12ch) 2", "102", True, 17.9, None])
    ws.append([None, None, None, None, None])
    ws["A5"] = "=1+1"
    import datetime
    ws["B5"] = datetime.datetime(2024, 5, 1, 12, 30)
    ws["C5"] = "_x0001_\u3000"
    wb.create_sheet("Empty")
    buffer = io.BytesIO()
    wb.save(buffer)
    books["simple"] = buffer.getvalue()

    for path in sorted((ROOT / "tests" / "fixtures").rglob("*.xlsx")):
        data = path.read_bytes()
        if len(data) <= 60000:
            books["fixture-" + path.stem] = data
    for name, data in books.items():
        write("workbook", name + ".xlsx", minimal_zip(data))
        parts = as_parts(data)
        if len(parts) <= 60000:
            write("workbook", name + ".parts", parts)


def sheet_parts():
    # Two leading bytes (read size, styles), then a sheet part: every fixture's sheets, cut in
    # pieces of a few sizes, and hand-written parts of what writers emit and what they never do.
    main = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    cells = ('<row r="1" spans="1:3"><c r="A1" t="s"><v>0</v></c><c r=\'B1\' s="1"><v>45413.5</v>'
             '</c><c t="inlineStr"><is><r><t xml:space="preserve"> a&amp;b&#x41;&#66;</t></r>'
             '<rPh><t>x</t></rPh></is></c></row>\r\n<row><c t="b"><v>1</v></c><c t="str"><f>A1'
             '</f><v>_x0041_&lt;</v></c><c t="e"><v>#N/A</v></c><c t="d"><v>2024-05-01</v></c>'
             '<c/><c r="F2"\n t = "n" ><v> 2.5 </v></c></row>')
    hand = {
        "plain": f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet {main}>'
                 f'<dimension ref="A1:F2"/><sheetData>{cells}</sheetData></worksheet>',
        "bom": f'\ufeff<worksheet {main}><sheetData>{cells}</sheetData></worksheet>',
        "prefixed": f'<x:worksheet xmlns:x="{main[7:-1]}"><x:sheetData>'
                    + cells.replace("<", "<x:").replace("<x:/", "</x:")
                    + "</x:sheetData></x:worksheet>",
        "comment": f"<worksheet><!-- c --><sheetData>{cells}</sheetData></worksheet>",
        "cdata": "<worksheet><sheetData><row><c t=\"str\"><v><![CDATA[<x>]]></v></c></row>"
                 "</sheetData></worksheet>",
        "doctype": "<!DOCTYPE w [<!ENTITY e \"x\">]><worksheet><sheetData/></worksheet>",
        "latin1": '<?xml version="1.0" encoding="ISO-8859-1"?><worksheet><sheetData><row><c '
                  't="inlineStr"><is><t>caf\u00e9</t></is></c></row></sheetData></worksheet>',
        "broken": f"<worksheet><sheetData>{cells}<row><c><v>1</v></row></sheetData></worksheet>",
    }
    for name, xml in hand.items():
        data = xml.encode("latin-1" if name == "latin1" else "utf-8")
        for step in (0, 3, 200):
            write("sheet_tokenizer", f"{name}-{step}", bytes([step, 1]) + data)
    strings = ('<?xml version="1.0" encoding="UTF-8"?>\n<sst xmlns="http://schemas.openxmlformats.org'
               '/spreadsheetml/2006/main" count="3" uniqueCount="3"><si><t>Spot</t></si><si><r>'
               '<rPr><b/></rPr><t>照明</t></r><r><t xml:space="preserve"> 器具&amp;_x0041_</t></r>'
               '<rPh sb="0" eb="2"><t>ショウメイ</t></rPh></si><si><t/></si></sst>')
    for step in (0, 5):
        write("sheet_tokenizer", f"strings-{step}", bytes([step, 4]) + strings.encode("utf-8"))
    for path in sorted((ROOT / "tests" / "fixtures").rglob("*.xlsx")):
        with zipfile.ZipFile(path) as z:
            for info in z.infolist():
                if info.filename == "xl/sharedStrings.xml" and info.file_size <= 60000:
                    write("sheet_tokenizer", path.stem + "-strings", bytes([9, 4]) + z.read(info))
                if info.filename.startswith("xl/worksheets/sheet") and info.file_size <= 60000:
                    stem = path.stem + "-" + Path(info.filename).stem
                    for step in (0, 6, 130):
                        write("sheet_tokenizer", f"{stem}-{step}", bytes([step, 3]) + z.read(info))


for make in (fixture_names, whole_numbers, list_texts, listings, drive_paths, console_replies,
             patches, configs, type_choice_files, group_command_lines, console_comparisons, workbooks,
             sheet_parts):
    make()
print(f"seeds written to {OUT}")
