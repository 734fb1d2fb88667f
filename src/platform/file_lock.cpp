#include <chrono>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "platform/files.h"
#include "platform/platform.h"

#ifdef _WIN32
#include "platform/windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace plexaro::platform {

namespace {

constexpr auto kRetryPause = std::chrono::milliseconds(5);

[[noreturn]] void fail(const std::filesystem::path& lock_file, const std::string& reason) {
  throw std::runtime_error("ロックファイルを使えません: " + utf8_from_path(lock_file) + ": " +
                           reason);
}

}  // namespace

#ifdef _WIN32

FileLock::FileLock(const std::filesystem::path& lock_file, std::chrono::milliseconds wait) {
  // Byte-range locks belong to the handle, so two handles of one process exclude each other as
  // two processes do; the system drops the lock with the handle when a process ends.
  HANDLE handle = CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    fail(lock_file, std::system_category().message(static_cast<int>(GetLastError())));
  }
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    OVERLAPPED at{};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
      break;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      CloseHandle(handle);
      fail(lock_file, std::system_category().message(static_cast<int>(error)));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      CloseHandle(handle);
      throw LockTimeout(lock_file);
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  handle_ = reinterpret_cast<std::intptr_t>(handle);
}

FileLock::~FileLock() {
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED at{};
  UnlockFileEx(handle, 0, 1, 0, &at);
  CloseHandle(handle);
}

#else

FileLock::FileLock(const std::filesystem::path& lock_file, std::chrono::milliseconds wait) {
  // flock belongs to the open file description, so two opens in one process exclude each other
  // as two processes do; the system drops it when the descriptor closes or the process ends,
  // so an instance that crashed leaves no stale lock behind.
  int fd = -1;
  do {
    fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(lock_file, std::generic_category().message(errno));
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err != EWOULDBLOCK && err != EINTR) {
      ::close(fd);
      fail(lock_file, std::generic_category().message(err));
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      throw LockTimeout(lock_file);
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  handle_ = fd;
}

FileLock::~FileLock() { ::close(static_cast<int>(handle_)); }

#endif

LockTimeout::LockTimeout(const std::filesystem::path& lock_file)
    : std::runtime_error("別のPlexaroがファイルを使用中のため、待ちきれませんでした: " +
                         utf8_from_path(lock_file)) {}

}  // namespace plexaro::platform
