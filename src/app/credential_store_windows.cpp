// The system store of the MinGW build: the Windows Credential Manager, called directly. An
// entry is a generic credential named "service/key" whose blob is the password's UTF-8 bytes.
#include "platform/windows_api.h"
// wincred.h needs the types of windows.h before it.
#include <wincred.h>

#include <optional>
#include <string>
#include <utility>

#include "app/credential_store.h"
#include "runs/run_owner.h"

namespace plexaro::app {

namespace {

using platform::wide_from_utf8;

// The system's own words for an error code, as UTF-8.
std::string system_message(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (length > 0) {
    out = platform::utf8_from_wide(std::wstring_view(text, length));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
      out.pop_back();
  }
  if (text != nullptr) LocalFree(text);
  if (out.empty()) out = "error " + std::to_string(error);
  return "Credential Manager: " + out;
}

// The Credential Manager's calls for one entry.
class CredentialEntry {
 public:
  CredentialEntry(const std::string& service, const std::string& key)
      : target_(wide_from_utf8(service + "/" + key)), user_(wide_from_utf8(key)) {}

  std::optional<std::string> read_now() const {
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
      const DWORD error = GetLastError();
      if (error == ERROR_NOT_FOUND) return std::nullopt;
      throw CredentialStoreError(system_message(error));
    }
    std::string password(reinterpret_cast<const char*>(credential->CredentialBlob),
                         credential->CredentialBlobSize);
    CredFree(credential);
    return password;
  }

  void write_now(const std::string& password) const {
    std::wstring target = target_;
    std::wstring user = user_;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(password.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(password.data()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!CredWriteW(&credential, 0)) throw CredentialStoreError(system_message(GetLastError()));
  }

 private:
  std::wstring target_;
  std::wstring user_;
};

class WindowsCredentialStore : public CredentialStore {
 public:
  WindowsCredentialStore(const std::string& service, const std::string& key)
      : entry_(service, key) {}

  // The Credential Manager answers at once, but its calls run off the UI thread like every
  // store's, so the window never waits on one.
  void read_password(Done done) override {
    calls_.start([entry = entry_, done = std::move(done)] {
      CredentialOutcome outcome;
      try {
        outcome.password = entry.read_now();
      } catch (const CredentialStoreError& e) {
        outcome.error = e.what();
      }
      answer_on_ui_thread(done, std::move(outcome));
    });
  }

  void write_password(const std::string& password, Done done) override {
    calls_.start([entry = entry_, password, done = std::move(done)] {
      CredentialOutcome outcome;
      try {
        entry.write_now(password);
      } catch (const CredentialStoreError& e) {
        outcome.error = e.what();
      }
      answer_on_ui_thread(done, std::move(outcome));
    });
  }

 private:
  CredentialEntry entry_;
  // The calls' threads; the store waits for them when it goes.
  runs::RunOwner calls_;
};

}  // namespace

void delete_system_credential(const std::string& service, const std::string& key) {
  if (!CredDeleteW(wide_from_utf8(service + "/" + key).c_str(), CRED_TYPE_GENERIC, 0)) {
    const DWORD error = GetLastError();
    if (error != ERROR_NOT_FOUND) throw CredentialStoreError(system_message(error));
  }
}

std::unique_ptr<CredentialStore> make_system_credential_store(std::string service,
                                                              std::string key) {
  return std::make_unique<WindowsCredentialStore>(service, key);
}

}  // namespace plexaro::app
