// The group command lines made from workbook text: records of any type names, positions and
// fixture IDs are planned into groups, numbered against used numbers, and turned into the
// selection and store lines. Every line holds printable characters only (nothing a line editor
// could act on: no C0 or C1 control, no DEL, no line or paragraph separator), is valid UTF-8,
// and reads back as what it was made of: the selection as exactly the group's fixture IDs, the
// store line as the number handed out and the name with only those characters and '"' taken
// out. Numbers are the smallest free ones, never a used one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "patch/patch.h"
#include "text/text.h"

namespace {

using plexaro::fuzz::shown;
namespace patch = plexaro::patch;
namespace text = plexaro::text;

// The code points a console's line editor could take for an edit or a line end.
bool forbidden(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Decodes strict UTF-8; nullopt for anything else.
std::optional<std::u32string> code_points(std::string_view s) {
  if (!plexaro::fuzz::is_valid_utf8(s)) return std::nullopt;
  return text::to_u32(s);
}

void check_printable(const std::string& line) {
  const auto points = code_points(line);
  PLEXARO_FUZZ_CHECK(points.has_value(), shown(line));
  for (const char32_t c : *points) PLEXARO_FUZZ_CHECK(!forbidden(c), shown(line));
}

// A decimal number as std::to_string writes one, or nullopt.
std::optional<std::int64_t> decimal(std::string_view s) {
  if (s.empty() || s.size() > 20) return std::nullopt;
  const bool negative = s.front() == '-';
  const std::string_view digits = negative ? s.substr(1) : s;
  if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  try {
    const std::int64_t value = std::stoll(std::string(s));
    if (std::to_string(value) != s) return std::nullopt;
    return value;
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
}

// "Fixture a + b Thru c + ..." read back against the IDs it was made of, in ascending order,
// each a run of consecutive IDs or a single one.
void check_selection(const std::string& line, std::vector<std::int64_t> ids) {
  check_printable(line);
  std::sort(ids.begin(), ids.end());
  PLEXARO_FUZZ_CHECK(line.starts_with("Fixture "), shown(line));
  std::string_view rest = std::string_view(line).substr(8);
  std::size_t next = 0;
  while (true) {
    const std::size_t plus = rest.find(" + ");
    const std::string_view term = rest.substr(0, plus);
    const std::size_t thru = term.find(" Thru ");
    const auto first = decimal(term.substr(0, thru));
    const auto last = thru == std::string_view::npos ? first : decimal(term.substr(thru + 6));
    PLEXARO_FUZZ_CHECK(first && last && *first <= *last, shown(line));
    PLEXARO_FUZZ_CHECK(thru == std::string_view::npos || *first < *last, shown(line));
    for (std::int64_t id = *first;; ++id) {
      PLEXARO_FUZZ_CHECK(next < ids.size() && ids[next] == id, shown(line));
      ++next;
      if (id == *last) break;
    }
    if (plus == std::string_view::npos) break;
    rest = rest.substr(plus + 3);
  }
  PLEXARO_FUZZ_CHECK(next == ids.size(), shown(line));
}

// The name as it must reach the console, by the rule alone.
std::string expected_store_name(const std::u32string& name) {
  std::u32string kept;
  for (const char32_t c : name) {
    if (!forbidden(c) && c != U'"') kept += c;
  }
  return text::to_utf8(kept);
}

void check_store(const std::string& line, std::int64_t number, const std::string& name) {
  check_printable(line);
  const std::string head = "Store Group " + std::to_string(number) + " \"";
  const std::string tail = "\" Please";
  PLEXARO_FUZZ_CHECK(
      line.starts_with(head) && line.ends_with(tail) && line.size() >= head.size() + tail.size(),
      shown(line));
  const std::string sent = line.substr(head.size(), line.size() - head.size() - tail.size());
  PLEXARO_FUZZ_CHECK(sent.find('"') == std::string::npos, shown(line));
  PLEXARO_FUZZ_CHECK(sent == patch::group_store_name(name), shown(line));
  // A name the workbook reader could give (valid UTF-8) loses those characters and nothing else;
  // other bytes come out as U+FFFD at most.
  if (const auto points = code_points(name)) {
    PLEXARO_FUZZ_CHECK(sent == expected_store_name(*points), shown(name) + " sent " + shown(sent));
  } else {
    PLEXARO_FUZZ_CHECK(text::to_u32(sent).size() <= name.size(), shown(name));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  plexaro::fuzz::Input in(data, size);

  std::set<std::int64_t> used;
  const std::size_t used_count = in.byte() % 16;
  for (std::size_t i = 0; i < used_count; ++i) used.insert(in.number());

  // Type names and positions as any text, a few of them repeated so that groups form.
  std::vector<plexaro::addresslist::AddressRecord> records;
  std::vector<std::string> seen_texts;
  const std::size_t record_count = in.byte() % 24;
  for (std::size_t r = 0; r < record_count; ++r) {
    const auto text_of = [&]() -> std::string {
      const std::uint8_t pick = in.byte();
      if (pick < 96 && !seen_texts.empty()) return seen_texts[pick % seen_texts.size()];
      std::string t(in.text('\x01'));
      seen_texts.push_back(t);
      return t;
    };
    plexaro::addresslist::AddressRecord record;
    record.type_name = text_of();
    record.position = in.flag() ? text_of() : std::string();
    record.fixture_id = in.number();
    record.fixture_name_raw = record.type_name;
    records.push_back(std::move(record));
  }

  const std::vector<patch::PlannedGroup> plan = patch::plan_groups(records);
  patch::GroupNumberAllocator numbers(used);
  std::set<std::int64_t> taken = used;
  for (const patch::PlannedGroup& group : plan) {
    PLEXARO_FUZZ_CHECK(!group.fixture_ids.empty(), shown(group.name));
    check_selection(patch::build_fixture_selection_command(group.fixture_ids), group.fixture_ids);

    const std::int64_t number = numbers.allocate();
    // The smallest number from 1 that is neither used nor handed out before.
    PLEXARO_FUZZ_CHECK(number >= 1 && taken.count(number) == 0, std::to_string(number));
    const auto below = std::distance(taken.lower_bound(1), taken.lower_bound(number));
    PLEXARO_FUZZ_CHECK(below == number - 1, std::to_string(number));
    taken.insert(number);
    check_store(patch::build_store_command(number, group.name), number, group.name);
  }
  return 0;
}
