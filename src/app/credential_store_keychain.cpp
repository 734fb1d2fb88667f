// The system store through QtKeychain: Secret Service on Linux, and the MSVC build's store.
#include <QEventLoop>
#include <QString>

#include <qt6keychain/keychain.h>

#include <utility>

#include "app/credential_store.h"

namespace plexaro::app {

namespace {

// QtKeychain jobs report through a signal; waiting on a local loop keeps the callers simple.
// Runs only on the UI thread (the jobs need an event loop in the calling thread).
void run_job(QKeychain::Job& job) {
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  loop.exec();
}

class KeychainCredentialStore : public CredentialStore {
 public:
  KeychainCredentialStore(std::string service, std::string key)
      : service_(QString::fromStdString(service)), key_(QString::fromStdString(key)) {}

  std::optional<std::string> read_password() override {
    QKeychain::ReadPasswordJob job(service_);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key_);
    run_job(job);
    if (job.error() == QKeychain::EntryNotFound) return std::nullopt;
    if (job.error() != QKeychain::NoError)
      throw CredentialStoreError(job.errorString().toStdString());
    return job.textData().toStdString();
  }

  void write_password(const std::string& password) override {
    QKeychain::WritePasswordJob job(service_);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key_);
    job.setTextData(QString::fromStdString(password));
    run_job(job);
    if (job.error() != QKeychain::NoError)
      throw CredentialStoreError(job.errorString().toStdString());
  }

 private:
  QString service_;
  QString key_;
};

}  // namespace

void delete_system_credential(const std::string& service, const std::string& key) {
  QKeychain::DeletePasswordJob job(QString::fromStdString(service));
  job.setAutoDelete(false);
  job.setKey(QString::fromStdString(key));
  run_job(job);
  if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
    throw CredentialStoreError(job.errorString().toStdString());
}

std::unique_ptr<CredentialStore> make_system_credential_store(std::string service,
                                                              std::string key) {
  return std::make_unique<KeychainCredentialStore>(std::move(service), std::move(key));
}

}  // namespace plexaro::app
