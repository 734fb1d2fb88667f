// The in-memory store of the tests; the system stores live in credential_store_*.cpp.
#include "app/credential_store.h"

namespace plexaro::app {

std::optional<std::string> InMemoryCredentialStore::read_password() {
  if (fail_with) throw CredentialStoreError(*fail_with);
  return held;
}

void InMemoryCredentialStore::write_password(const std::string& password) {
  if (fail_with) throw CredentialStoreError(*fail_with);
  held = password;
  ++writes;
}

}  // namespace plexaro::app
