// Our own files on disk: the settings, the remembered choices and the import file are written
// and read through these, so that every such file is replaced in one step, read only where it
// is a small regular file, and set aside rather than lost where it cannot be used. Also the
// platform's text line ends and how a folder text becomes a path.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plexaro::platform {

// Writes bytes to path through a temporary file in the same folder and a rename, so a failed
// write never leaves a truncated file behind. Throws std::runtime_error naming path (never the
// temporary file) and carrying the platform's description of the failure.
void write_file_atomically(const std::filesystem::path& path, std::string_view bytes);
// The same for a file that a library writes by name: `write` writes the whole file at the
// temporary path it is given (which exists, empty); then that file takes the place of path.
// Where the temporary file cannot be made, the error names path. Where write throws, the
// temporary file is removed and the exception passes on.
void write_file_atomically(const std::filesystem::path& path,
                           const std::function<void(const std::filesystem::path& temp)>& write);

// A small file of ours (settings, remembered choices) read whole. Only a regular file of at most
// max_bytes is read: opening a FIFO blocks and a device never ends, and neither is ours.
struct SmallFileRead {
  enum class Outcome { Missing, NotRegular, TooLarge, Unreadable, Read };
  Outcome outcome = Outcome::Missing;
  std::string bytes;  // the file's bytes where outcome is Read
};
SmallFileRead read_small_file(const std::filesystem::path& path, std::size_t max_bytes);

// Moves an unusable file of ours out of the way as "{name}.broken-YYYYMMDD-HHMMSS" (local
// time; "-N" added where that name is taken), so that nothing the user had is lost. The new
// path, or none with the reason in failure.
std::optional<std::filesystem::path> set_file_aside(const std::filesystem::path& file,
                                                    std::string& failure);

// Holds an exclusive lock on lock_file (created where missing, never removed) for the object's
// life, against other processes and other FileLock objects of this one alike, so that a
// read-modify-write of a file beside it cannot interleave with another instance's. The system
// releases the lock when its holder ends, crashed or not. Waits at most `wait` for the lock
// (LockTimeout), and throws std::runtime_error where the lock file cannot be opened.
class FileLock {
 public:
  FileLock(const std::filesystem::path& lock_file, std::chrono::milliseconds wait);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::intptr_t handle_ = -1;  // the descriptor on POSIX, the HANDLE on Windows
};

class LockTimeout : public std::runtime_error {
 public:
  explicit LockTimeout(const std::filesystem::path& lock_file);
};

// The document's line feeds as the platform's text line ends (CR LF on Windows).
std::string with_platform_line_ends(std::string_view lf_text);

// A UTF-8 folder text as a path. The console reports its folders with backslashes; on POSIX a
// backslash is no separator, so there it is read as one to make a detected folder usable.
std::filesystem::path folder_path_from_text(std::string_view utf8);

}  // namespace plexaro::platform
