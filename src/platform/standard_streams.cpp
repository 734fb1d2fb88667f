/*
 * Switches standard output and error to binary mode on Windows and does nothing elsewhere.
 */
#include <cstdio>

#include "platform/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace plexaro::platform {

void use_binary_standard_streams() {
#ifdef _WIN32
  // Text already buffered is written out under the old mode before it changes.
  std::fflush(stdout);
  std::fflush(stderr);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace plexaro::platform
