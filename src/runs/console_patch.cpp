/*
 * Turns the fixture and type listings of one console conversation into the patch check's input; it
 * catches nothing, so a failed fetch reaches the caller.
 */
#include "runs/console_patch.h"

#include <utility>

#include "console/console.h"
#include "patch/console_check.h"

namespace plexaro::runs {

patch::ConsolePatch fetch_console_patch(const std::string& host, std::int64_t port,
                                        const std::string& username, const std::string& password,
                                        double time_scale) {
  console::PatchListings listings =
      console::fetch_patch_listings(host, port, username, password, time_scale);
  // Moving types leaves fixtures, a separate member, intact whichever argument is evaluated first.
  return patch::console_patch_from_listings(listings.fixtures, std::move(listings.types));
}

}  // namespace plexaro::runs
