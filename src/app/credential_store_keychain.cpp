// The system store through QtKeychain: Secret Service on Linux, and the MSVC build's store.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <future>
#include <memory>
#include <utility>

#include "app/credential_store.h"

namespace plexaro::app {

namespace {

// The one thread on which every QtKeychain job runs. QtKeychain queues all jobs of the process
// behind one another on the thread that ran the first of them, and a job that waits for a
// silent keyring holds up every later one; on a thread of their own they hold up no window.
// The thread lives as long as the application.
QObject* keychain_home() {
  static QObject* home = [] {
    auto* thread = new QThread;
    thread->setObjectName("keychain");
    auto* object = new QObject;
    object->moveToThread(thread);
    thread->start();
    qAddPostRoutine([] {
      QThread* t = keychain_home()->thread();
      t->quit();
      t->wait(2000);
    });
    return object;
  }();
  return home;
}

// Starts job on the keychain thread; finished(job) runs there when it ends.
template <class Job, class Setup, class Finished>
void start_job(QString service, QString key, Setup setup, Finished finished) {
  QMetaObject::invokeMethod(keychain_home(), [service, key, setup = std::move(setup),
                                              finished = std::move(finished)]() mutable {
    auto* job = new Job(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    setup(*job);
    QObject::connect(job, &QKeychain::Job::finished,
                     [finished](QKeychain::Job* done) { finished(*static_cast<Job*>(done)); });
    job->start();
  });
}

class KeychainCredentialStore : public CredentialStore {
 public:
  KeychainCredentialStore(std::string service, std::string key)
      : service_(QString::fromStdString(service)), key_(QString::fromStdString(key)) {}

  void read_password(Done done) override {
    start_job<QKeychain::ReadPasswordJob>(
        service_, key_, [](QKeychain::ReadPasswordJob&) {},
        [done](QKeychain::ReadPasswordJob& job) {
          CredentialOutcome outcome;
          if (job.error() == QKeychain::NoError) {
            outcome.password = job.textData().toStdString();
          } else if (job.error() != QKeychain::EntryNotFound) {
            outcome.error = job.errorString().toStdString();
          }
          answer_on_ui_thread(done, std::move(outcome));
        });
  }

  void write_password(const std::string& password, Done done) override {
    start_job<QKeychain::WritePasswordJob>(
        service_, key_,
        [text = QString::fromStdString(password)](QKeychain::WritePasswordJob& job) {
          job.setTextData(text);
        },
        [done](QKeychain::WritePasswordJob& job) {
          CredentialOutcome outcome;
          if (job.error() != QKeychain::NoError) outcome.error = job.errorString().toStdString();
          answer_on_ui_thread(done, std::move(outcome));
        });
  }

 private:
  QString service_;
  QString key_;
};

}  // namespace

void delete_system_credential(const std::string& service, const std::string& key) {
  auto result = std::make_shared<std::promise<std::optional<std::string>>>();
  std::future<std::optional<std::string>> outcome = result->get_future();
  start_job<QKeychain::DeletePasswordJob>(
      QString::fromStdString(service), QString::fromStdString(key),
      [](QKeychain::DeletePasswordJob&) {},
      [result](QKeychain::DeletePasswordJob& job) {
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) {
          result->set_value(job.errorString().toStdString());
        } else {
          result->set_value(std::nullopt);
        }
      });
  if (outcome.wait_for(kCredentialStoreLimit) != std::future_status::ready) {
    throw CredentialStoreError("no answer from the credential store");
  }
  if (auto error = outcome.get()) throw CredentialStoreError(*error);
}

std::unique_ptr<CredentialStore> make_system_credential_store(std::string service,
                                                              std::string key) {
  return std::make_unique<KeychainCredentialStore>(std::move(service), std::move(key));
}

}  // namespace plexaro::app
