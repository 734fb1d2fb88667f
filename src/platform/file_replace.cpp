#include <chrono>
#include <thread>

#include "platform/platform.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#endif

namespace plexaro::platform {

#ifdef _WIN32

std::error_code replace_file(const std::filesystem::path& source,
                             const std::filesystem::path& target) {
  // A reader that opened the target without FILE_SHARE_DELETE (the console reading its import
  // file, a viewer) makes the move fail until it lets go; such holds are short.
  constexpr auto pause = std::chrono::milliseconds(20);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplaceRetryMilliseconds);
  for (;;) {
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    const DWORD error = GetLastError();
    const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                      error == ERROR_LOCK_VIOLATION;
    if (!held || std::chrono::steady_clock::now() >= deadline) {
      return std::error_code(static_cast<int>(error), std::system_category());
    }
    std::this_thread::sleep_for(pause);
  }
}

#else

std::error_code replace_file(const std::filesystem::path& source,
                             const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::rename(source, target, ec);
  return ec;
}

#endif

}  // namespace plexaro::platform
