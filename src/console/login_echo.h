// Internal: takes the password out of the console's echo of the login line. The console may
// echo the line late, into the reply of a later command, and split across reads, so the bytes
// are followed as one stream over the whole connection rather than read by read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plexaro::console::detail {

// Every byte that continues "Login {username} " into the password is replaced: a run of such
// bytes shows as "***", whether it arrives in one read or in several. A partial echo that breaks
// off inside the password is masked as far as it got. Nothing else changes, so listings parse
// as they would without it. With an empty password there is nothing to hide.
class LoginEchoMask {
 public:
  LoginEchoMask() = default;
  LoginEchoMask(std::string_view username, std::string_view password)
      : line_("Login " + std::string(username) + " " + std::string(password)),
        secret_from_(line_.size() - password.size()),
        fallback_(line_.size(), 0) {
    // Knuth-Morris-Pratt: the longest proper prefix of the line that ends each prefix.
    for (std::size_t i = 1, k = 0; i < line_.size(); ++i) {
      while (k > 0 && line_[i] != line_[k]) k = fallback_[k - 1];
      if (line_[i] == line_[k]) ++k;
      fallback_[i] = k;
    }
  }

  // The next bytes of the stream with the password masked.
  std::string filter(std::string_view bytes) {
    if (secret_from_ >= line_.size()) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
      while (matched_ > 0 && line_[matched_] != b) matched_ = fallback_[matched_ - 1];
      if (line_[matched_] == b) ++matched_;
      if (matched_ > secret_from_) {
        if (!masking_) out += "***";
        masking_ = true;
      } else {
        out += b;
        masking_ = false;
      }
      if (matched_ == line_.size()) matched_ = fallback_[matched_ - 1];
    }
    return out;
  }

 private:
  std::string line_;
  std::size_t secret_from_ = 0;  // where the password starts in line_
  std::vector<std::size_t> fallback_;
  std::size_t matched_ = 0;  // how much of line_ the stream ends with
  bool masking_ = false;     // the last byte seen was masked
};

}  // namespace plexaro::console::detail
