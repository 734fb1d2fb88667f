// The line that expat has reached, from whichever expat is built against: expat 2.9 counts
// lines in 64 bits and deprecates the older call, which is the only one Debian 12's expat has.
// Header only; include it after <expat.h>.
#pragma once

#include <expat.h>

namespace plexaro::platform {

inline unsigned long long expat_current_line(XML_Parser parser) {
#if XML_MAJOR_VERSION > 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 9)
  return XML_GetCurrentLineNumber64(parser);
#else
  return XML_GetCurrentLineNumber(parser);
#endif
}

}  // namespace plexaro::platform
