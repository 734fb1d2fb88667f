// records, type_matches and id_warnings (and the workbook the records came from), guarded by
// one lock. The lock is held only to copy
// or to replace a whole member, never while waiting for anything. Any thread may call.
#pragma once

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "addresslist/address_record.h"
#include "words/fixture_type_entry.h"

namespace plexaro::runs {

using addresslist::AddressRecord;
using addresslist::IdWarnings;
using console::TypeMatches;

class WorkingData {
 public:
  std::vector<AddressRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  TypeMatches type_matches() const {
    std::lock_guard lock(mutex_);
    return type_matches_;
  }
  IdWarnings id_warnings() const {
    std::lock_guard lock(mutex_);
    return id_warnings_;
  }
  // The button checks on the UI thread ask only whether there is anything, without copying it.
  bool has_records() const {
    std::lock_guard lock(mutex_);
    return !records_.empty();
  }
  bool has_records_and_matches() const {
    std::lock_guard lock(mutex_);
    return !records_.empty() && !type_matches_.empty();
  }
  // All three members copied together, so a load landing meanwhile cannot mix old and new:
  // the one way to read more than one member.
  struct Snapshot {
    std::vector<AddressRecord> records;
    TypeMatches type_matches;
    IdWarnings id_warnings;
    std::string workbook_path;  // as the load was given it
  };
  Snapshot snapshot() const {
    std::lock_guard lock(mutex_);
    return {records_, type_matches_, id_warnings_, workbook_path_};
  }

  // The path of the workbook they were read from goes with them: the paperwork is named after
  // it, whatever the path field says by then.
  void set_records(std::vector<AddressRecord> records, std::string workbook_path = {}) {
    std::lock_guard lock(mutex_);
    records_ = std::move(records);
    workbook_path_ = std::move(workbook_path);
  }
  void set_type_matches(TypeMatches matches) {
    std::lock_guard lock(mutex_);
    type_matches_ = std::move(matches);
  }
  void set_records_and_warnings(std::vector<AddressRecord> records, IdWarnings warnings) {
    std::lock_guard lock(mutex_);
    records_ = std::move(records);
    id_warnings_ = std::move(warnings);
  }
  // type_matches replaced and the records of dropped_types removed from the records held now,
  // in one step, so a load that replaced the records meanwhile is filtered, not overwritten.
  void set_type_matches_and_drop_types(TypeMatches matches,
                                       const std::set<std::string>& dropped_types) {
    std::lock_guard lock(mutex_);
    type_matches_ = std::move(matches);
    if (dropped_types.empty()) return;
    std::erase_if(records_, [&](const AddressRecord& record) {
      return dropped_types.count(record.type_name) != 0;
    });
  }

 private:
  mutable std::mutex mutex_;
  std::vector<AddressRecord> records_;
  TypeMatches type_matches_;
  IdWarnings id_warnings_;
  std::string workbook_path_;
};

}  // namespace plexaro::runs
