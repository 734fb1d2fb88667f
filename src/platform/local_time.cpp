/*
 * Breaks a moment down into local calendar fields; the two C libraries take the same pointers in
 * opposite order.
 */
#include "platform/platform.h"

namespace plexaro::platform {

std::tm local_time(std::time_t moment) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &moment);
#else
  localtime_r(&moment, &local);
#endif
  return local;
}

}  // namespace plexaro::platform
