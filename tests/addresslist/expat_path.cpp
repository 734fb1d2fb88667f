// Linked into the "_expat" twins of the reader tests in place of the library's own choice, so
// that the whole suite runs on the reference path as well.
#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx::detail {

SheetPath default_sheet_path() { return SheetPath::Expat; }

}  // namespace plexaro::addresslist::xlsx::detail
