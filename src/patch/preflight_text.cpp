// How the patch check's findings read: the labels, the fixture and address columns, the
// headline and the CSV file.
#include <string>
#include <string_view>

#include "patch/preflight.h"
#include "text/text.h"

namespace plexaro::patch {
namespace {

// A finding about a whole type can name thousands of fixtures; a table cell or a CSV field
// names the first few and counts the rest.
constexpr std::size_t kListedFixtures = 5;

// Callers pass only the count past the cap, so rest is at least 1 here; eight fixtures read as
// five names followed by " 他3台". The leading space sets it off from the last name.
std::string more_text(std::size_t rest) { return " 他" + std::to_string(rest) + "台"; }

// Fields are workbook text: one that begins like a formula is kept as text by a leading
// apostrophe, so opening the CSV in a spreadsheet never evaluates a fixture name.
std::string csv_field(const std::string& raw) {
  std::string value = raw;
  // The apostrophe goes in before the quoting test, so a field needing both gets both: =A,B
  // becomes '=A,B and is then wrapped in quotes. Only the first character counts, and text
  // starting with a plain minus sign is marked too.
  if (!value.empty() &&
      std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos) {
    value.insert(0, 1, '\'');
  }
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    // A quote inside a quoted field is doubled, which is how CSV readers tell it from the closing
    // one: a"b is written as "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace

// There is no range check here, because findings about a universe or address out of range print
// their numbers through this same function.
std::string format_address(std::int64_t universe, std::int64_t address) {
  return dmx::Address{universe, address}.notation();
}

std::string describe_fixture(const FixtureSpan& span) {
  return text::quote_text(span.name) + " (ID " + std::to_string(span.fixture_id) + ", " +
         format_address(span.universe, span.address) + ")";
}

std::string severity_label(Severity severity) {
  return severity == Severity::Error ? "エラー" : "警告";
}

std::string kind_label(FindingKind kind) {
  // There is no default case, so a compiler can warn when a new kind lacks a label. The empty
  // return after the switch is reached only by a value outside the enum.
  switch (kind) {
    case FindingKind::Overlap:
      return "チャンネル重複";
    case FindingKind::OverlapsCut:
      return "チャンネル重複(省略)";
    case FindingKind::UniverseBelowOne:
      return "ユニバース1未満";
    case FindingKind::UniverseAbove256:
      return "ユニバース256超え";
    case FindingKind::AddressOutOfRange:
      return "アドレス範囲外";
    case FindingKind::SpanPast512:
      return "512超え";
    case FindingKind::DuplicateId:
      return "Fixture ID重複";
    case FindingKind::UnmatchedType:
      return "未照合";
    case FindingKind::NoMatching:
      return "照合未実施";
    case FindingKind::ConsoleOverlap:
      return "コンソール上の既存機材とチャンネル重複";
    case FindingKind::ConsoleIdTaken:
      return "コンソールに同じFixture IDの別機材";
    case FindingKind::FootprintAboveUniverse:
      return "DMXFootprint 512超え";
    case FindingKind::ConsoleOverlapsCut:
      return "コンソール上の既存機材とチャンネル重複(省略)";
  }
  return {};
}

std::string footprint_source_name(FootprintSource source) {
  switch (source) {
    case FootprintSource::Match:
      return "match";
    case FootprintSource::ChannelCount:
      return "channel_count";
    case FootprintSource::Fallback:
      return "fallback";
  }
  return {};
}

std::string report_headline(const PreflightReport& report) {
  // The workbook's own fixtures and universes: the console's are counted in their own line.
  std::size_t fixtures = 0;
  for (const FixtureSpan& span : report.spans) fixtures += span.console_only ? 0 : 1;
  std::size_t universes = 0;
  for (const UniverseSummary& u : report.universes) universes += u.fixtures > 0 ? 1 : 0;
  const std::string counts =
      "(" + std::to_string(fixtures) + "台、" + std::to_string(universes) + "ユニバース)。";
  // The decision rests on the report's stored counters and not on the findings list, so both must
  // be filled in before the headline is asked for.
  if (report.errors == 0 && report.warnings == 0) return "問題は見つかりませんでした" + counts;
  return "エラー " + std::to_string(report.errors) + " 件、警告 " +
         std::to_string(report.warnings) + " 件が見つかりました" + counts;
}

std::string console_summary_line(const PreflightReport& report) {
  if (!report.console) return {};
  const ConsoleSummary& c = *report.console;
  return "コンソールと照合: Excelの " + std::to_string(c.workbook) + " 台中 " +
         std::to_string(c.as_they_are) +
         " 台は、すでにコンソールに同じ機材・同じアドレスでパッチされています(コンソール上の機材 " +
         std::to_string(c.listed) + " 台、うちExcelにないもの " + std::to_string(c.console_only) +
         " 台)。";
}

// The indexes in finding are looked up unchecked, so it must come from this same report. A finding
// that names no fixture, such as ConsoleOverlapsCut, gives an empty string. The address is left
// out because it has a column of its own.
std::string finding_fixtures_text(const PreflightReport& report, const Finding& finding) {
  std::string out;
  for (std::size_t i = 0; i < finding.fixtures.size() && i < kListedFixtures; ++i) {
    const FixtureSpan& span = report.spans[finding.fixtures[i]];
    if (!out.empty()) out += " / ";
    out += text::quote_text(span.name) + " (ID " + std::to_string(span.fixture_id) + ")";
  }
  if (finding.fixtures.size() > kListedFixtures) {
    out += more_text(finding.fixtures.size() - kListedFixtures);
  }
  return out;
}

std::string finding_addresses_text(const PreflightReport& report, const Finding& finding) {
  std::string out;
  // The cap and order match those of finding_fixtures_text, so the nth address belongs to the nth
  // name in the neighbouring column.
  for (std::size_t i = 0; i < finding.fixtures.size() && i < kListedFixtures; ++i) {
    const FixtureSpan& span = report.spans[finding.fixtures[i]];
    if (!out.empty()) out += " / ";
    out += format_address(span.universe, span.address);
    // An empty span has last = address - 1, which would print as a range running backwards, so
    // only its start is shown. With 16 channels from 2.001 the text is 2.001-2.016.
    if (!span.empty()) {
      out += '-';
      out += format_address(span.universe, span.last);
    }
  }
  if (finding.fixtures.size() > kListedFixtures) {
    out += more_text(finding.fixtures.size() - kListedFixtures);
  }
  return out;
}

std::string findings_csv(const PreflightReport& report) {
  std::string csv = "\xEF\xBB\xBF";  // the BOM that makes Excel read UTF-8
  csv += "重要度,種類,機材,アドレス,詳細\r\n";
  for (const Finding& finding : report.findings) {
    // Each field is escaped on its own and the commas are added outside, so a comma within a name
    // can't shift the columns. Rows keep the report's order, and a report without findings still
    // yields the heading line.
    csv += csv_field(severity_label(finding.severity)) + ",";
    csv += csv_field(kind_label(finding.kind)) + ",";
    csv += csv_field(finding_fixtures_text(report, finding)) + ",";
    csv += csv_field(finding_addresses_text(report, finding)) + ",";
    csv += csv_field(finding.message) + "\r\n";
  }
  return csv;
}

}  // namespace plexaro::patch
