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

// Whether none of a word's eight bytes needs anything: ASCII, no control character, quote or
// backslash.
bool plain_json_word(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  const auto has_zero_byte = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
  return (w & kHighs) == 0 && ((w - kOnes * 0x20) & ~w & kHighs) == 0 &&
         !has_zero_byte(w ^ (kOnes * '"')) && !has_zero_byte(w ^ (kOnes * '\\'));
}
template <class Word>
std::uint64_t load_word(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// True when `s` goes into a JSON string as it stands: well-formed UTF-8 without control
// characters, quotes or backslashes. Such text is what workbooks hold nearly always.
bool plain_json_text(std::string_view s) {
  // Plain ASCII is seen a word at a time, the last bytes by a word that may overlap the ones
  // before (texts are mostly short); anything else is looked at byte by byte below.
  const char* const p = s.data();
  const std::size_t n = s.size();
  if (n >= 8) {
    std::size_t at = 0;
    while (at + 8 < n && plain_json_word(load_word<std::uint64_t>(p + at))) at += 8;
    if (at + 8 >= n && plain_json_word(load_word<std::uint64_t>(p + n - 8))) return true;
  } else if (n >= 4) {
    if (plain_json_word(load_word<std::uint32_t>(p) | load_word<std::uint32_t>(p + n - 4) << 32)) {
      return true;
    }
  }
  std::size_t i = 0;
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

// A text as its JSON string: a plain one as it stands between quotes, any other with escapes and
// replacement characters exactly as the JSON library writes them (into `scratch`).
struct JsonText {
  std::string_view inner;  // between the quotes, when plain
  std::string_view whole;  // quotes included, when not
};
JsonText json_text(const std::string& s, std::string& scratch) {
  if (plain_json_text(s)) return {s, {}};
  scratch = nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return {{}, scratch};
}

// JSON lines, one record each with its fields in their fixed order, written by hand into a
// buffer of a few pages that goes to the stream whenever it fills: a JSON object per record cost
// more than reading the workbook.
class JsonLines {
 public:
  explicit JsonLines(std::ostream& out) : out_(out) {}
  void add(const al::AddressRecord& r) {
    const JsonText name = json_text(r.fixture_name_raw, scratch_[0]);
    const JsonText type = json_text(r.type_name, scratch_[1]);
    const JsonText position = json_text(r.position, scratch_[2]);
    const std::size_t most = kLongestFixed + length(name) + length(type) + length(position);
    if (buffer_.size() - fill_ < most) write();
    if (most > buffer_.size()) buffer_.resize(most);  // texts of a megabyte in a cell
    char* p = buffer_.data() + fill_;
    p = put(p, kKeys[0]);
    p = put(p, name);
    p = put(p, kKeys[1]);
    p = put(p, type);
    p = put(p, kKeys[2]);
    p = r.channel_count ? put(p, *r.channel_count) : put(p, "null");
    p = put(p, kKeys[3]);
    p = put(p, r.fixture_id);
    p = put(p, kKeys[4]);
    p = put(p, r.universe);
    p = put(p, kKeys[5]);
    p = put(p, r.address);
    p = put(p, kKeys[6]);
    p = put(p, position);
    p = put(p, kKeys[7]);
    fill_ = static_cast<std::size_t>(p - buffer_.data());
  }
  void finish() {
    write();
    out_.flush();
  }

 private:
  static constexpr std::string_view kKeys[] = {
      "{\"fixture_name_raw\":", ",\"type_name\":", ",\"channel_count\":", ",\"fixture_id\":",
      ",\"universe\":",         ",\"address\":",   ",\"position\":",      "}\n"};
  static constexpr std::size_t kLongestNumber = 20;  // -9223372036854775808
  static constexpr std::size_t kLongestFixed = [] {
    std::size_t n = 4 * kLongestNumber;
    for (const std::string_view key : kKeys) n += key.size();
    return n;
  }();
  static std::size_t length(const JsonText& t) { return t.inner.size() + t.whole.size() + 2; }
  static char* put(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
  }
  static char* put(char* p, const JsonText& t) {
    if (!t.whole.empty()) return put(p, t.whole);
    *p++ = '"';
    p = put(p, t.inner);
    *p++ = '"';
    return p;
  }
  static char* put(char* p, std::int64_t value) {
    return std::to_chars(p, p + kLongestNumber, value).ptr;
  }
  void write() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(fill_));
    fill_ = 0;
  }
  std::ostream& out_;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
  std::size_t fill_ = 0;
  std::string scratch_[3];
};

// Summary and resolve lines are for a person at a terminal: a type name from the workbook is
// shown with its control characters escaped. The JSON lines escape them by themselves.
void print_summary(const std::vector<al::AddressRecord>& records, std::ostream& out) {
  out << "合計 " << records.size() << " 件のFixtureを読み取りました。\n";
  out << "==== 機材種類ごとの台数 ====\n";
  for (const al::TypeGroup& group : al::group_by_type(records)) {
    out << text::escape_control_characters(group.type_name) << ": " << group.members.size()
        << "台\n";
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
