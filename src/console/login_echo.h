// Internal: takes the password out of the console's echo of the login line. The console may
// echo the line late, into the reply of a later command, and split across reads, so the bytes
// are followed as one stream over the whole connection rather than read by read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plexaro::console::detail {

// The login line as sent: "Login {username} {password}" as typed, or, where either of the two
// holds a blank or a single quote, "Login \"{username}\" \"{password}\"", the form the console's
// manual gives, so that the console reads each as one argument. A double quote cannot stand
// inside the quotes, so the connection refuses such a credential before it is composed.
// password_at is where the password, its quote included, starts.
struct LoginLine {
  std::string line;
  std::size_t password_at = 0;
};

inline bool needs_quotes(std::string_view word) {
  return word.find_first_of(" \t'") != std::string_view::npos;
}

inline LoginLine compose_login_line(std::string_view username, std::string_view password) {
  const bool quoted = needs_quotes(username) || needs_quotes(password);
  const auto word = [quoted](std::string_view w) {
    return quoted ? "\"" + std::string(w) + "\"" : std::string(w);
  };
  LoginLine login;
  login.line = "Login " + word(username) + " ";
  login.password_at = login.line.size();
  login.line += word(password);
  return login;
}

// Every byte that continues "Login {username} " into the password is replaced: a run of such
// bytes shows as "***", whether it arrives in one read or in several. A partial echo that breaks
// off inside the password is masked as far as it got. Nothing else changes, so listings parse
// as they would without it. With an empty password there is nothing to hide.
class LoginEchoMask {
 public:
  LoginEchoMask() = default;
  LoginEchoMask(std::string_view username, std::string_view password)
      : LoginEchoMask(compose_login_line(username, password)) {}
  explicit LoginEchoMask(LoginLine login)
      : line_(std::move(login.line)), secret_from_(login.password_at), fallback_(line_.size(), 0) {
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
