// config.json as the program loads it: any bytes either give the stored values, or (for a file
// that is no JSON object) the defaults plus the file set aside unchanged. What was loaded, saved
// again with config_json_text and loaded once more, must come back the same.
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "settings/app_config.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;
namespace settings = plexaro::settings;
using plexaro::fuzz::shown;

// Makes one folder per process, on the first call, and hands the same one to every later input.
// Nothing here deletes the folder itself, only what is in it.
const fs::path& scratch_folder() {
  static const fs::path folder = [] {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path f = fs::temp_directory_path() /
                 ("plexaro-fuzz-config-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

// Binary mode keeps the bytes exact where a platform would translate line ends. The stream is a
// temporary, so it is flushed and closed when the statement ends, before the loader opens the
// file.
void write_file(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Removal errors are ignored. fs::remove takes files and empty folders only, so a subfolder with
// content would stay.
void clear_folder(const fs::path& folder) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    fs::remove(entry.path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const fs::path& folder = scratch_folder();
  // A failed check throws past the clearing at the end, so files of an earlier input can still be
  // here.
  clear_folder(folder);
  write_file(settings::config_file(folder), bytes);

  const settings::LoadedConfig loaded = settings::load_app_config(folder);
  // Parses the bytes in memory, since the loader may already have moved the file. With exceptions
  // off, bad JSON gives a discarded value; empty input, `42` and `[]` all take the branch for no
  // object.
  const nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, false);
  const bool object = !parsed.is_discarded() && parsed.is_object();
  if (!object) {
    PLEXARO_FUZZ_CHECK(!loaded.notice.empty(), shown(bytes));
    PLEXARO_FUZZ_CHECK(loaded.set_aside.has_value(), shown(bytes));
    PLEXARO_FUZZ_CHECK(!fs::exists(settings::config_file(folder)), shown(bytes));
    PLEXARO_FUZZ_CHECK(read_file(*loaded.set_aside) == bytes, shown(bytes));
    const auto& v = loaded.values;
    PLEXARO_FUZZ_CHECK(!v.host && !v.port_text && !v.username && !v.password && !v.importexport_dir,
                       shown(bytes));
    clear_folder(folder);
    return 0;
  }
  PLEXARO_FUZZ_CHECK(loaded.notice.empty() && !loaded.set_aside, shown(bytes));
  // Pointers avoid copying the optionals: the first * reaches the optional, the second its string.
  for (const auto* text : {&loaded.values.host, &loaded.values.port_text, &loaded.values.username,
                           &loaded.values.password, &loaded.values.importexport_dir}) {
    if (*text) PLEXARO_FUZZ_CHECK(plexaro::fuzz::is_valid_utf8(**text), shown(bytes));
  }

  // Save what the window would show, load it again.
  settings::AppConfig config;
  config.host = loaded.values.host.value_or("");
  config.username = loaded.values.username.value_or(settings::kDefaultUsername);
  config.importexport_dir = loaded.values.importexport_dir.value_or("");
  // Port text that does not parse becomes the default port, so the reload below is compared with
  // the number in config, not with the text first loaded.
  if (loaded.values.port_text) {
    config.port = plexaro::text::parse_whole_number(*loaded.values.port_text)
                      .value_or(settings::kDefaultPort);
  }
  const std::string saved = settings::config_json_text(config);
  PLEXARO_FUZZ_CHECK(saved.empty() || saved.back() == '}', shown(saved));
  // ordered_json keeps the keys in written order, so begin() is the first key in the text; plain
  // json would sort them.
  const auto saved_json = nlohmann::ordered_json::parse(saved, nullptr, false);
  PLEXARO_FUZZ_CHECK(!saved_json.is_discarded() && saved_json.is_object() &&
                         saved_json.size() == 4 && saved_json.begin().key() == "host",
                     shown(saved));
  write_file(settings::config_file(folder), saved);
  const settings::LoadedConfig again = settings::load_app_config(folder);
  PLEXARO_FUZZ_CHECK(again.notice.empty(), shown(saved));
  // An empty optional never equals a string, not even "", so a blank host must still come back as
  // a stored value.
  PLEXARO_FUZZ_CHECK(again.values.host == config.host, shown(bytes));
  PLEXARO_FUZZ_CHECK(again.values.username == config.username, shown(bytes));
  PLEXARO_FUZZ_CHECK(again.values.importexport_dir == config.importexport_dir, shown(bytes));
  PLEXARO_FUZZ_CHECK(again.values.port_text == std::to_string(config.port), shown(bytes));
  // The password is never copied into config, so even an input that held one must reload without
  // it.
  PLEXARO_FUZZ_CHECK(!again.values.password, shown(bytes));
  clear_folder(folder);
  return 0;
}
