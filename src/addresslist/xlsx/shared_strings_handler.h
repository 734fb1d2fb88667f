// Inside of the workbook reader: the handler that turns a shared-strings part into its items,
// fed by expat or by our own tokenizer.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx::detail {

// Each item's text, rich runs joined and phonetic runs left out, _xHHHH_ escapes decoded.
class SharedStringsHandler final : public SaxHandler {
 public:
  void on_start(std::string_view name, const char** attributes) override;
  void on_end(std::string_view name) override;
  void on_text(std::string_view text) override { current_ += text; }
  // A whole <si><t>…</t></si> item, its text as it stands (no references), with the effect of
  // its start, text and end events.
  void on_plain_item(std::string_view text);

  std::shared_ptr<SharedStrings> finish() { return std::move(result_); }

 private:
  void add(std::string_view text);

  std::shared_ptr<SharedStrings> result_ = std::make_shared<SharedStrings>();
  std::string current_;
  bool in_item_ = false;
  int phonetic_depth_ = 0;
};

// The same for a shared-strings part (see tokenize_sheet).
bool tokenize_shared_strings_part(const ReadBytes& read, SharedStringsHandler& handler);

}  // namespace plexaro::addresslist::xlsx::detail
