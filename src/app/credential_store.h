// Where the console password is kept: the operating system's credential store, never a file.
//
// Thread rules: read_password and write_password return at once and never wait for the store;
// their outcome comes back later on the UI thread (the thread of the QApplication), once per
// call. The system stores run their calls off the UI thread, so a store that does not answer
// holds up no window; wait_for_store puts a limit on how long a caller waits for one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace plexaro::app {

inline constexpr const char* kCredentialService = "Plexaro";
inline constexpr const char* kCredentialKey = "console-password";

// How long the window waits for the store: a keyring that is there but does not answer would
// otherwise hold start-up and "設定を保存" for the 25 s of each of its D-Bus timeouts.
inline constexpr std::chrono::milliseconds kCredentialStoreLimit{5000};

// The store could not be reached or refused; what() says why, in the platform's words.
class CredentialStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The outcome of one call: for a read, the held password (an empty one counts as held) or
// nullopt where none is held; error is set, in the platform's words, where the store could
// not be reached or refused.
struct CredentialOutcome {
  std::optional<std::string> password;
  std::optional<std::string> error;
};

class CredentialStore {
 public:
  using Done = std::function<void(CredentialOutcome)>;
  virtual ~CredentialStore() = default;
  virtual void read_password(Done done) = 0;
  virtual void write_password(const std::string& password, Done done) = 0;
};

// Starts a call and waits for its outcome on a local event loop (the window keeps drawing;
// user input waits), at most `limit`: nullopt where the store did not answer in time. UI
// thread only.
std::optional<CredentialOutcome> wait_for_store(
    const std::function<void(CredentialStore::Done)>& call,
    std::chrono::milliseconds limit = kCredentialStoreLimit);

// Hands an outcome to the UI thread, for stores to answer with; done never runs inside the
// call that started it.
void answer_on_ui_thread(CredentialStore::Done done, CredentialOutcome outcome);

// For tests: holds the password in memory, can be told to fail or to stay silent, and answers
// through the UI thread's event loop as the system's store does.
class InMemoryCredentialStore : public CredentialStore {
 public:
  void read_password(Done done) override;
  void write_password(const std::string& password, Done done) override;

  std::optional<std::string> held;
  std::optional<std::string> fail_with;  // when set, both operations fail with this text
  bool silent = false;                   // when set, no call ever answers
  int writes = 0;
};

// The system's store, with no fallback to a plain file: QtKeychain (Secret Service on Linux, and
// in the MSVC build), the Windows Credential Manager directly in the MinGW build.
std::unique_ptr<CredentialStore> make_system_credential_store(
    std::string service = kCredentialService, std::string key = kCredentialKey);

// Removes the entry from the system's store and waits for it; none held is no failure. Throws
// CredentialStoreError. Not on the UI thread's behalf: for tests and tools.
void delete_system_credential(const std::string& service, const std::string& key);

}  // namespace plexaro::app
