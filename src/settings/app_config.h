// The saved connection settings: the per-user folder, config.json and the factory password.
// Qt-free; the window reads and writes these on the UI thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace plexaro::settings {

inline constexpr std::int64_t kDefaultPort = 30000;
inline constexpr const char* kDefaultUsername = "administrator";

struct AppConfig {
  std::string host;
  std::int64_t port = kDefaultPort;
  std::string username = kDefaultUsername;
  std::string password;  // never written to config.json: it lives in the credential store
  std::string importexport_dir;
};

// What config.json holds, key by key; a missing key stays empty and the window supplies its
// default. The port is kept as the text the port field shows.
struct StoredConfig {
  std::optional<std::string> host;
  std::optional<std::string> port_text;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> importexport_dir;
};

struct LoadedConfig {
  StoredConfig values;
  // A line for the log where the file could not be used (empty where all went well).
  std::string notice;
  // Where an unusable file was moved to, so nothing the user had is lost.
  std::optional<std::filesystem::path> set_aside;
};

// The per-user folder: "Plexaro" under APPDATA where that is set (an empty value counts as set
// and gives a folder relative to the working directory), else under the home folder.
std::filesystem::path user_folder_for(const std::optional<std::filesystem::path>& appdata,
                                      const std::filesystem::path& home);
std::filesystem::path config_file(const std::filesystem::path& user_folder);

// Reads config.json from the folder; no file gives an empty StoredConfig. Only a regular file
// (a link to one counts) of at most 1 MiB is read. Anything else at the path, and a file that
// is not valid JSON or holds no object, is renamed to config.json.broken-YYYYMMDD-HHMMSS and
// the defaults are used. Never throws and never blocks on what it finds there.
LoadedConfig load_app_config(const std::filesystem::path& user_folder);

// The exact bytes of config.json: host, port, username, importexport_dir in that order,
// two-space indentation, UTF-8 as itself, no line end after the closing brace.
std::string config_json_text(const AppConfig& config);

// Replaces config.json in the folder atomically. Throws with the platform's description.
void save_app_config(const std::filesystem::path& user_folder, const AppConfig& config);

// The console's factory password from the defaults file shipped beside the program; empty
// where the file or its key is missing or unreadable.
std::string load_factory_password(const std::filesystem::path& defaults_file);

}  // namespace plexaro::settings
