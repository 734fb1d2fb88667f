/*
 * Builds the argument list without the program name: on Windows by splitting the process's UTF-16
 * command line and converting each piece, elsewhere by copying argv.
 */
#include "platform/platform.h"

#ifdef _WIN32
#include "platform/windows_api.h"
// shellapi.h needs windows.h before it.
#include <shellapi.h>
#endif

namespace plexaro::platform {

#ifdef _WIN32

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // If the split fails, argv is used after all; the begin offset stays 0 when argc is 0, so the
  // range is empty.
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(utf8_from_wide(wide[i]));
  // The array and its strings are one allocation, so a single call frees them once the copies are
  // made.
  LocalFree(wide);
  return args;
}

#else

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

#endif

}  // namespace plexaro::platform
