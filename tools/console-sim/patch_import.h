// Reading a console patch file the way the console's layer import does: every Fixture of every
// Layer, with its fixture type number, fixture ID and absolute DMX address. The file is read
// whole and either accepted whole or refused with a reason; nothing is half-imported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace plexaro::console_sim {

struct PatchedFixture {
  int layer_index = 0;
  std::string layer_name;
  int index = 0;
  std::int64_t fixture_id = 0;
  std::string name;
  std::int64_t type_no = 0;
  std::string type_name;
  std::int64_t address = 0;
  int channels = 0;
};

struct ImportResult {
  bool ok = false;
  std::string reason;  // why the file was refused; empty when ok
  int layers = 0;
  std::vector<PatchedFixture> fixtures;
};

// The highest absolute address the simulated console patches (256 universes).
inline constexpr std::int64_t max_absolute_address = 256 * 512;

// `type_exists` tells whether the console knows a fixture type number.
ImportResult parse_patch_text(const std::string& xml,
                              const std::function<bool(std::int64_t)>& type_exists);
ImportResult import_patch_file(const std::filesystem::path& file,
                               const std::function<bool(std::int64_t)>& type_exists);

}  // namespace plexaro::console_sim
