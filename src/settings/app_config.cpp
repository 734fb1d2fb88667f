/*
 * Reads and writes the connection settings in config.json and reads the factory password from a
 * separate defaults file. Loading runs through three gates: what kind of thing lies at the path,
 * whether it parses to a JSON object, and then each key by itself, so one odd value costs only
 * that value. A file that fails either of the first two gates leaves the values empty and, except
 * where none exists, a notice for the log. Saving rebuilds the whole text from an AppConfig, so
 * keys this code does not write do not survive a save.
 */
#include "settings/app_config.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/platform.h"

namespace plexaro::settings {
namespace fs = std::filesystem;

namespace {

constexpr const char* kConfigName = "config.json";
// A settings file holds five short values; anything near this size is not ours.
constexpr std::size_t kMaxConfigBytes = 1024 * 1024;

// Accepts a port written either way: 30000 and "30000" both give the text 30000. A boolean, null,
// list or object counts as if the key were absent.
std::optional<std::string> as_text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.dump();
  return std::nullopt;
}

std::optional<std::string> member_text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return as_text(*it);
}

}  // namespace

fs::path user_folder_for(const std::optional<fs::path>& appdata, const fs::path& home) {
  return (appdata ? *appdata : home) / "Plexaro";
}

fs::path config_file(const fs::path& user_folder) { return user_folder / kConfigName; }

LoadedConfig load_app_config(const fs::path& user_folder) {
  LoadedConfig loaded;
  const fs::path file = config_file(user_folder);

  // The reason is spliced between 設定ファイル and ため, so each caller passes a phrase that begins with
  // the particle が.
  const auto give_up = [&](const std::string& why) {
    std::string failure;
    loaded.set_aside = platform::set_file_aside(file, failure);
    if (loaded.set_aside) {
      loaded.notice = "設定ファイル" + why + "ため、既定の設定で起動します。元のファイルは " +
                      platform::utf8_from_path(*loaded.set_aside) + " として残しました。";
    } else {
      loaded.notice = "設定ファイル" + why + "ため、既定の設定で起動します (" +
                      platform::utf8_from_path(file) + " を退避できませんでした: " + failure +
                      ")。";
    }
    return loaded;
  };

  const platform::SmallFileRead read = platform::read_small_file(file, kMaxConfigBytes);
  using Outcome = platform::SmallFileRead::Outcome;
  switch (read.outcome) {
    case Outcome::Missing:
      return loaded;
    case Outcome::NotRegular:
      return give_up("が通常のファイルではない");
    case Outcome::TooLarge:
      return give_up("が大きすぎる");
    // The content was never seen and may be intact, so the file stays where it is and set_aside
    // stays empty.
    case Outcome::Unreadable:
      loaded.notice = "設定ファイルを読み込めませんでした (" + platform::utf8_from_path(file) +
                      ")。既定の設定で起動します。";
      return loaded;
    case Outcome::Read:
      break;
  }
  const std::string& bytes = read.bytes;

  // With exceptions off, a syntax error or an empty file comes back as a discarded value. A bare
  // list such as [] parses but is refused as no object.
  nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return give_up("が壊れていた");

  loaded.values.host = member_text(parsed, "host");
  loaded.values.port_text = member_text(parsed, "port");
  loaded.values.username = member_text(parsed, "username");
  // Only a JSON string counts here, unlike the other keys, where a number is taken as text.
  // config_json_text leaves the password out, so one found here is gone from the file after the
  // next save.
  if (auto it = parsed.find("password"); it != parsed.end() && it->is_string()) {
    loaded.values.password = it->get<std::string>();
  }
  loaded.values.importexport_dir = member_text(parsed, "importexport_dir");
  return loaded;
}

std::string config_json_text(const AppConfig& config) {
  // The ordered type keeps the keys as inserted; plain nlohmann::json would sort importexport_dir
  // before port.
  nlohmann::ordered_json out;
  out["host"] = config.host;
  out["port"] = config.port;
  out["username"] = config.username;
  out["importexport_dir"] = config.importexport_dir;
  // Texts come from the widgets as valid UTF-8; replace rather than fail on anything else.
  return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void save_app_config(const fs::path& user_folder, const AppConfig& config) {
  fs::create_directories(user_folder);
  platform::write_file_atomically(config_file(user_folder), config_json_text(config));
}

std::string load_factory_password(const fs::path& defaults_file) {
  std::ifstream in(defaults_file, std::ios::binary);
  if (!in) return {};
  nlohmann::json parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return {};
  auto it = parsed.find("factory_password");
  if (it == parsed.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

}  // namespace plexaro::settings
