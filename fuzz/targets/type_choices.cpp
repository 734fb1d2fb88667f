// type_choices.json as the match step loads it and writes it back: any bytes either give
// choices (one per type name and channel count, the file left as it was) or none, with a notice
// and the file set aside unchanged. The choices, written and loaded again, come back the same;
// an answer remembered over them replaces the one of its type and channel count or joins the
// end, and leaves every other choice as it was; the lookup takes a listed type only where
// exactly one carries what was remembered.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "settings/type_choices.h"

namespace {

namespace fs = std::filesystem;
namespace settings = plexaro::settings;
using plexaro::fuzz::shown;

const fs::path& scratch_folder() {
  static const fs::path folder = [] {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path f = fs::temp_directory_path() / ("plexaro-fuzz-choices-" + std::to_string(stamp) +
                                              "-" + std::to_string(counter++));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

void write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void clear_folder(const fs::path& folder) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    fs::remove(entry.path(), ignored);
}

std::vector<fs::path> set_aside_files(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("type_choices.json.broken-"))
      found.push_back(entry.path());
  }
  return found;
}

bool same_key(const settings::TypeChoice& a, const settings::TypeChoice& b) {
  return a.type_name == b.type_name && a.channel_count == b.channel_count;
}

plexaro::console::FixtureTypeEntry entry_of(const settings::TypeChoice& c) {
  return {c.No, c.LongName, "", c.Manufacturer, c.DMXFootprint, c.Mode};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const fs::path& folder = scratch_folder();
  clear_folder(folder);
  const fs::path file = folder / settings::kTypeChoicesFileName;
  write_file(file, bytes);

  bool parses = true;
  try {
    (void)settings::parse_type_choices(bytes);
  } catch (const std::runtime_error&) {
    parses = false;
  }
  const settings::LoadedTypeChoices loaded = settings::load_type_choices(file);
  if (!parses) {
    PLEXARO_FUZZ_CHECK(loaded.choices.empty() && !loaded.notice.empty(), shown(bytes));
    PLEXARO_FUZZ_CHECK(!fs::exists(file), shown(bytes));
    const auto aside = set_aside_files(folder);
    PLEXARO_FUZZ_CHECK(aside.size() == 1 && read_file(aside[0]) == bytes, shown(bytes));
    clear_folder(folder);
    return 0;
  }
  const std::vector<settings::TypeChoice>& choices = loaded.choices;
  PLEXARO_FUZZ_CHECK(loaded.notice.empty(), shown(bytes));
  PLEXARO_FUZZ_CHECK(read_file(file) == bytes, shown(bytes));  // a usable file is left alone
  for (std::size_t i = 0; i < choices.size(); ++i) {
    for (std::size_t j = i + 1; j < choices.size(); ++j)
      PLEXARO_FUZZ_CHECK(!same_key(choices[i], choices[j]), shown(bytes));
    for (const std::string* text : {&choices[i].type_name, &choices[i].LongName, &choices[i].Mode,
                                    &choices[i].Manufacturer, &choices[i].DMXFootprint}) {
      PLEXARO_FUZZ_CHECK(plexaro::fuzz::is_valid_utf8(*text), shown(bytes));
    }
  }

  // Written and read again: the same choices.
  const std::string written = settings::type_choices_json(choices);
  PLEXARO_FUZZ_CHECK(settings::parse_type_choices(written) == choices, shown(bytes));

  // The lookup: a listed type only where exactly one listed entry carries the remembered names.
  std::vector<plexaro::console::FixtureTypeEntry> listed;
  for (const settings::TypeChoice& c : choices) listed.push_back(entry_of(c));
  for (const settings::TypeChoice& c : choices) {
    const auto found = settings::find_remembered(choices, c.type_name, c.channel_count, listed);
    const auto carriers = std::count_if(listed.begin(), listed.end(), [&c](const auto& e) {
      return e.LongName == c.LongName && e.Mode == c.Mode && e.Manufacturer == c.Manufacturer;
    });
    PLEXARO_FUZZ_CHECK(found.has_value() == (carriers == 1), shown(bytes));
    if (found) PLEXARO_FUZZ_CHECK(found->No == c.No, shown(bytes));
  }

  // A new answer for the first choice's type and one for a type of its own.
  std::vector<settings::TypeChoice> expected = choices;
  const plexaro::console::FixtureTypeEntry answer{7, "Answer", "A", "Maker", "16", "Mode 1"};
  std::vector<settings::TypeChoice> answers;
  if (!choices.empty()) {
    answers.push_back(
        settings::make_type_choice(choices[0].type_name, choices[0].channel_count, answer));
  }
  answers.push_back(settings::make_type_choice("fuzz \xe6\x96\xb0 type", 3, answer));
  for (const settings::TypeChoice& a : answers) {
    PLEXARO_FUZZ_CHECK(settings::remember_type_choice(file, a).empty(), shown(bytes));
    auto same = std::find_if(expected.begin(), expected.end(),
                             [&a](const settings::TypeChoice& c) { return same_key(c, a); });
    if (same != expected.end()) {
      *same = a;
    } else {
      expected.push_back(a);
    }
    const settings::LoadedTypeChoices again = settings::load_type_choices(file);
    PLEXARO_FUZZ_CHECK(again.notice.empty() && again.choices == expected, shown(bytes));
  }
  clear_folder(folder);
  return 0;
}
