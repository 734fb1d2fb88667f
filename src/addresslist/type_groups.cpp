/*
 * Groups address records by their type name, delegating to the shared words::group_by_type through
 * a field accessor.
 */
#include "addresslist/address_record.h"

namespace plexaro::addresslist {

std::vector<TypeGroup> group_by_type(const std::vector<AddressRecord>& records) {
  return words::group_by_type(
      records, [](const AddressRecord& r) -> const std::string& { return r.type_name; });
}

}  // namespace plexaro::addresslist
