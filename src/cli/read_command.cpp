// plexaro-tool read: reads an address-list workbook the way the load run does and prints the
// records as JSON lines, or the load run's summary lines.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "addresslist/address_list.h"
#include "cli/command_registry.h"
#include "text/text.h"

namespace plexaro::cli {
namespace {

namespace al = plexaro::addresslist;

const char* const kHelp =
    "usage: plexaro-tool read --layout tamsa [--summary] [--resolve] FILE\n"
    "       plexaro-tool read --layout simple --header-row N --name COL --id COL\n"
    "                         --universe COL --address COL [--position COL]\n"
    "                         [--summary] [--resolve] FILE\n"
    "\n"
    "Reads an address-list workbook (.xlsx) and prints one JSON object per fixture and line,\n"
    "with the fields fixture_name_raw, type_name, channel_count, fixture_id, universe,\n"
    "address and position.\n"
    "\n"
    "  --layout tamsa    the universe-block sheet \"512オーバーでセルの色変わる条件書式\"\n"
    "  --layout simple   the first sheet as a table; the column options name columns by the\n"
    "                    labels of row N (counted from 0): a header text as it stands,\n"
    "                    \"Unnamed: K\" for an empty header cell in column K (from 0), \"TEXT.1\"\n"
    "                    for the second column headed TEXT\n"
    "  --summary         print the record count and the count per fixture type instead\n"
    "  --resolve         reconcile the fixture IDs first; its log lines go to standard error\n"
    "\n"
    "Exit status: 0 on success, 1 when the workbook cannot be read, 2 for a usage error.\n";

// The parts inflate on a helper thread while this one reads them: on two cores and more that
// hides most of the inflating (bench/README.md).
constexpr addresslist::xlsx::ReadOptions kReadOptions{.inflate_ahead = true};

struct Options {
  std::string layout;
  std::optional<std::int64_t> header_row;
  al::ColumnMapping mapping;
  bool summary = false;
  bool resolve = false;
  std::string file;
};

// nullopt after writing the usage error to err.
std::optional<Options> parse(const std::vector<std::string>& args, std::ostream& err) {
  Options o;
  std::map<std::string, std::optional<std::string>*> columns = {
      {"--name", &o.mapping.fixture_name},
      {"--id", &o.mapping.fixture_id},
      {"--universe", &o.mapping.universe},
      {"--address", &o.mapping.address},
      {"--position", &o.mapping.position}};
  const auto fail = [&](const std::string& message) {
    err << "plexaro-tool read: " << message << "\n" << kHelp;
    return std::nullopt;
  };
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--summary") {
      o.summary = true;
    } else if (arg == "--resolve") {
      o.resolve = true;
    } else if (arg == "--layout" || arg == "--header-row" || columns.count(arg) != 0) {
      if (i + 1 >= args.size()) return fail(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--layout") {
        o.layout = value;
      } else if (arg == "--header-row") {
        o.header_row = text::parse_whole_number(value);
        if (!o.header_row) return fail("--header-row needs a whole number: " + value);
      } else {
        *columns.at(arg) = value;
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return fail("unknown option " + arg);
    } else {
      files.push_back(arg == "--" && i + 1 < args.size() ? args[++i] : arg);
    }
  }
  if (o.layout != "tamsa" && o.layout != "simple") return fail("--layout must be tamsa or simple");
  if (files.size() != 1) return fail("exactly one FILE is needed");
  if (o.layout == "simple" && !o.header_row) return fail("--layout simple needs --header-row");
  o.file = files.front();
  return o;
}

// True when `s` goes into a JSON string as it stands: well-formed UTF-8 without control
// characters, quotes or backslashes. Such text is what workbooks hold nearly always.
bool plain_json_text(std::string_view s) {
  std::size_t i = 0;
  // Eight bytes at a time while they are ASCII with nothing to escape; the first word that may
  // hold anything else is looked at byte by byte below.
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const auto has_zero_byte = [](std::uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; };
  while (s.size() - i >= 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    if ((w & kHighs) != 0 || ((w - kOnes * 0x20) & ~w & kHighs) != 0 ||
        has_zero_byte(w ^ (kOnes * '"')) || has_zero_byte(w ^ (kOnes * '\\'))) {
      break;
    }
    i += 8;
  }
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c < 0x20 || c == '"' || c == '\\') return false;
      ++i;
      continue;
    }
    // The well-formed sequences of Unicode (no overlong forms, surrogates or values past
    // U+10FFFF): lead byte, then the range its first continuation byte must fall in.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (s.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

void append_string(std::string& out, const std::string& s) {
  if (plain_json_text(s)) {
    out += '"';
    out += s;
    out += '"';
  } else {
    // Escapes and replacement characters exactly as the JSON library writes them.
    out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

void append_number(std::string& out, std::int64_t value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// One record as a JSON object on one line, fields in their fixed order; written by hand into a
// reused buffer, since a JSON object per record cost more than reading the workbook.
void append_json_line(std::string& out, const al::AddressRecord& r) {
  out += "{\"fixture_name_raw\":";
  append_string(out, r.fixture_name_raw);
  out += ",\"type_name\":";
  append_string(out, r.type_name);
  out += ",\"channel_count\":";
  if (r.channel_count) {
    append_number(out, *r.channel_count);
  } else {
    out += "null";
  }
  out += ",\"fixture_id\":";
  append_number(out, r.fixture_id);
  out += ",\"universe\":";
  append_number(out, r.universe);
  out += ",\"address\":";
  append_number(out, r.address);
  out += ",\"position\":";
  append_string(out, r.position);
  out += "}\n";
}

// JSON lines written to a stream in blocks of a few pages.
class JsonLines {
 public:
  explicit JsonLines(std::ostream& out) : out_(out) { buffer_.reserve(kFlushAt + 1024); }
  void add(const al::AddressRecord& r) {
    append_json_line(buffer_, r);
    if (buffer_.size() >= kFlushAt) write();
  }
  void finish() {
    write();
    out_.flush();
  }

 private:
  static constexpr std::size_t kFlushAt = 64 * 1024;
  void write() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  std::ostream& out_;
  std::string buffer_;
};

// Summary and resolve lines are for a person at a terminal: a type name from the workbook is
// shown with its control characters escaped. The JSON lines escape them by themselves.
void print_summary(const std::vector<al::AddressRecord>& records, std::ostream& out) {
  std::vector<std::pair<std::string, std::size_t>> counts;
  std::map<std::string, std::size_t> index;
  for (const auto& r : records) {
    const auto [it, added] = index.emplace(r.type_name, counts.size());
    if (added) counts.emplace_back(r.type_name, 0);
    ++counts[it->second].second;
  }
  out << "合計 " << records.size() << " 件のFixtureを読み取りました。\n";
  out << "==== 機材種類ごとの台数 ====\n";
  for (const auto& [type, count] : counts) {
    out << text::escape_control_characters(type) << ": " << count << "台\n";
  }
}

int run_read(const std::vector<std::string>& args, std::istream&, std::ostream& out,
             std::ostream& err) {
  const auto options = parse(args, err);
  if (!options) return 2;
  const auto read = [&options](const al::RecordSink& sink) {
    if (options->layout == "tamsa") {
      al::read_address_list_tamsa(options->file, al::kTamsaSheetName, kReadOptions, sink);
    } else {
      const al::FirstSheet first = al::read_first_sheet(options->file, kReadOptions);
      al::read_address_list_simple(first.sheet, first.name, *options->header_row, options->mapping,
                                   sink);
    }
  };
  JsonLines lines(out);
  const auto fail = [&err](const std::exception& e) {
    err << text::escape_control_characters(e.what(), true) << "\n";
    return 1;
  };
  if (!options->resolve && !options->summary) {
    // Each line goes out as its record comes: the records are never all held at once. A read
    // that fails does so before its first record, so nothing is printed for it.
    try {
      read([&lines](const al::AddressRecord& r) { lines.add(r); });
    } catch (const std::exception& e) {
      return fail(e);
    }
    lines.finish();
    return 0;
  }
  std::vector<al::AddressRecord> records;
  try {
    read([&records](al::AddressRecord& r) { records.push_back(std::move(r)); });
  } catch (const std::exception& e) {
    return fail(e);
  }
  if (options->resolve) {
    records = al::resolve_fixture_ids(std::move(records), [&](const std::string& line) {
                err << text::escape_control_characters(line, true) << "\n";
              }).first;
  }
  if (options->summary) {
    print_summary(records, out);
    out.flush();
  } else {
    for (const auto& r : records) lines.add(r);
    lines.finish();
  }
  return 0;
}

const CommandRegistrar kRegistrar(
    "read",
    Command{"read an address-list workbook and print its fixtures as JSON lines", kHelp, run_read});

}  // namespace
}  // namespace plexaro::cli
