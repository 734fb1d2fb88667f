// Alone in its file: the tests link a definition of their own in its place to run every reader
// test on the expat path too.
#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx::detail {

SheetPath default_sheet_path() { return SheetPath::Tokenizer; }

}  // namespace plexaro::addresslist::xlsx::detail
