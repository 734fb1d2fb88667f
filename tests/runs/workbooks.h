// Small address-list workbooks for the run tests, made at run time.
#pragma once

#include <string>
#include <vector>

#include "runs/run_host.h"
#include "support/workbooks.h"

namespace plexaro::runs::testing {

using test_support::TempDir;
using test_support::UniverseBlock;
using test_support::write_universe_blocks;

// A column-mapped sheet named "Patch" (plus a second sheet, which the run must not read):
// a title row, an empty row, the header row at index 2, then the given fixture rows.
struct SimpleRow {
  std::string name;
  std::string id, universe, address, position;  // written as texts; "" writes nothing
};

inline std::string write_simple(const std::string& path, const std::vector<SimpleRow>& rows,
                                const std::string& position_header = "Pos") {
  using test_support::Value;
  test_support::ColumnSheet patch{
      "Patch", "Show X", 2, {"Name", "ID", "Univ", "Addr", position_header}, {}};
  for (const SimpleRow& row : rows) {
    patch.rows.push_back({Value::text_or_none(row.name), Value::text_or_none(row.id),
                          Value::text_or_none(row.universe), Value::text_or_none(row.address),
                          Value::text_or_none(row.position)});
  }
  return test_support::write_column_sheets(path, {patch, {"Other", "", 0, {"Name", "ID"}, {}}});
}

// A port text that fails at once, so a load test ends its match step without a console.
inline constexpr const char* kBadPort = "x";

inline FieldSnapshot load_snapshot(const std::string& path, const std::string& format) {
  FieldSnapshot s;
  s.host = "127.0.0.1";
  s.port = port_field(kBadPort);
  s.username = "administrator";
  s.password = "admin";
  s.excel_path = path;
  s.format = format;
  return s;
}

}  // namespace plexaro::runs::testing
