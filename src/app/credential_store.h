// Where the console password is kept: the operating system's credential store, never a file.
// The system store runs its jobs on a local event loop and must be used on the UI thread.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace plexaro::app {

inline constexpr const char* kCredentialService = "Plexaro";
inline constexpr const char* kCredentialKey = "console-password";

// The store could not be reached or refused; what() says why, in the platform's words.
class CredentialStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The held password (an empty one counts as held), or nullopt where none is held.
  virtual std::optional<std::string> read_password() = 0;
  virtual void write_password(const std::string& password) = 0;
};

// For tests: holds the password in memory and can be told to fail.
class InMemoryCredentialStore : public CredentialStore {
 public:
  std::optional<std::string> read_password() override;
  void write_password(const std::string& password) override;

  std::optional<std::string> held;
  std::optional<std::string> fail_with;  // when set, both operations throw this text
  int writes = 0;
};

// The system's store, with no fallback to a plain file: QtKeychain (Secret Service on Linux, and
// in the MSVC build), the Windows Credential Manager directly in the MinGW build.
std::unique_ptr<CredentialStore> make_system_credential_store(
    std::string service = kCredentialService, std::string key = kCredentialKey);

// Removes the entry from the system's store; none held is no failure.
void delete_system_credential(const std::string& service, const std::string& key);

}  // namespace plexaro::app
