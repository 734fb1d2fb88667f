#include "app/app_config.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "runs/runs.h"

namespace plexaro::app {
namespace fs = std::filesystem;

namespace {

constexpr const char* kConfigName = "config.json";
// A settings file holds five short values; anything near this size is not ours.
constexpr std::size_t kMaxConfigBytes = 1024 * 1024;

// Numbers become their JSON text, so a port stored as 30000 and one stored as "30000" load alike.
// Null, booleans, arrays and objects count as if the key were missing.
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

std::string timestamp_now() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
  return buffer;
}

// Moves the unusable file out of the way under a name that is not taken yet.
std::optional<fs::path> set_aside(const fs::path& file, std::string& failure) {
  const std::string base = file.filename().string() + ".broken-" + timestamp_now();
  for (int n = 0; n < 100; ++n) {
    fs::path target = file.parent_path() / (n == 0 ? base : base + "-" + std::to_string(n));
    std::error_code ec;
    if (fs::exists(target, ec)) continue;
    fs::rename(file, target, ec);
    if (!ec) return target;
    failure = ec.message();
    return std::nullopt;
  }
  failure = "no free name";
  return std::nullopt;
}

}  // namespace

fs::path user_folder_for(const std::optional<fs::path>& appdata, const fs::path& home) {
  return (appdata ? *appdata : home) / "Plexaro";
}

fs::path config_file(const fs::path& user_folder) { return user_folder / kConfigName; }

std::string path_text(const fs::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

LoadedConfig load_app_config(const fs::path& user_folder) {
  LoadedConfig loaded;
  const fs::path file = config_file(user_folder);
  std::error_code ec;
  // symlink_status first: a dangling link is still something at the path to set aside.
  if (!fs::exists(fs::symlink_status(file, ec))) return loaded;

  const auto give_up = [&](const std::string& why) {
    std::string failure;
    loaded.set_aside = set_aside(file, failure);
    if (loaded.set_aside) {
      loaded.notice = "設定ファイル" + why + "ため、既定の設定で起動します。元のファイルは " +
                      path_text(*loaded.set_aside) + " として残しました。";
    } else {
      loaded.notice = "設定ファイル" + why + "ため、既定の設定で起動します (" + path_text(file) +
                      " を退避できませんでした: " + failure + ")。";
    }
    return loaded;
  };

  // Opening anything but a regular file can block (a FIFO) or never end (a device), so the
  // kind and the size are settled before the file is opened, and the read itself stops at the
  // cap in case the file changed in between.
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::is_regular_file(status)) return give_up("が通常のファイルではない");
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > kMaxConfigBytes) return give_up("が大きすぎる");

  std::ifstream in(file, std::ios::binary);
  if (!in) {
    loaded.notice =
        "設定ファイルを読み込めませんでした (" + path_text(file) + ")。既定の設定で起動します。";
    return loaded;
  }
  std::string bytes(kMaxConfigBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) {
    loaded.notice =
        "設定ファイルを読み込めませんでした (" + path_text(file) + ")。既定の設定で起動します。";
    return loaded;
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  in.close();
  if (bytes.size() > kMaxConfigBytes) return give_up("が大きすぎる");

  nlohmann::json parsed = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return give_up("が壊れていた");

  loaded.values.host = member_text(parsed, "host");
  loaded.values.port_text = member_text(parsed, "port");
  loaded.values.username = member_text(parsed, "username");
  if (auto it = parsed.find("password"); it != parsed.end() && it->is_string()) {
    loaded.values.password = it->get<std::string>();
  }
  loaded.values.importexport_dir = member_text(parsed, "importexport_dir");
  return loaded;
}

std::string config_json_text(const AppConfig& config) {
  // ordered_json keeps the keys in the order they are added, where plain json would sort them; the
  // order of these lines is the order in the file.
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
  runs::write_file_atomically(config_file(user_folder), config_json_text(config));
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

}  // namespace plexaro::app
