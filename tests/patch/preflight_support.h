// Small records for the patch-check tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addresslist/address_record.h"
#include "patch/preflight.h"
#include "words/fixture_type_entry.h"

namespace plexaro::patch::test_support {

// Builds workbook records and console type entries from a few values, and picks findings out of a
// report; the record's name joins type and ID, as in "Wash 12", which the expected messages quote.
inline addresslist::AddressRecord fixture(const std::string& type, std::optional<std::int64_t> ch,
                                          std::int64_t id, std::int64_t universe,
                                          std::int64_t address) {
  addresslist::AddressRecord r;
  r.type_name = type;
  r.fixture_name_raw = type + " " + std::to_string(id);
  r.channel_count = ch;
  r.fixture_id = id;
  r.universe = universe;
  r.address = address;
  return r;
}

inline console::FixtureTypeEntry entry(std::int64_t no, const std::string& name,
                                       const std::string& footprint) {
  console::FixtureTypeEntry e;
  e.No = no;
  e.LongName = name;
  // The footprint stays text here, as the field holds it.
  e.DMXFootprint = footprint;
  return e;
}

// The pointers refer into report.findings, so the report must outlive them unchanged. Report order
// is kept, which lets tests index the result.
inline std::vector<const Finding*> of_kind(const PreflightReport& report, FindingKind kind) {
  std::vector<const Finding*> out;
  for (const Finding& f : report.findings) {
    if (f.kind == kind) out.push_back(&f);
  }
  return out;
}

}  // namespace plexaro::patch::test_support
