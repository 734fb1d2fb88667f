// Waiting for a store, and the in-memory store of the tests; the system stores live in
// credential_store_*.cpp.
#include "app/credential_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace plexaro::app {

void answer_on_ui_thread(CredentialStore::Done done, CredentialOutcome outcome) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [done = std::move(done), outcome = std::move(outcome)] { done(outcome); },
      Qt::QueuedConnection);
}

std::optional<CredentialOutcome> wait_for_store(
    const std::function<void(CredentialStore::Done)>& call, std::chrono::milliseconds limit) {
  struct Wait {
    std::optional<CredentialOutcome> outcome;
    QPointer<QEventLoop> loop;
  };
  auto wait = std::make_shared<Wait>();
  // An answer after the limit lands in the shared state and is dropped with it.
  call([wait](CredentialOutcome outcome) {
    wait->outcome = std::move(outcome);
    if (wait->loop) wait->loop->quit();
  });
  QEventLoop loop;
  wait->loop = &loop;
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  if (!wait->outcome) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return wait->outcome;
}

void InMemoryCredentialStore::read_password(Done done) {
  if (silent) return;
  CredentialOutcome outcome;
  if (fail_with) {
    outcome.error = *fail_with;
  } else {
    outcome.password = held;
  }
  answer_on_ui_thread(std::move(done), std::move(outcome));
}

void InMemoryCredentialStore::write_password(const std::string& password, Done done) {
  if (silent) return;
  CredentialOutcome outcome;
  if (fail_with) {
    outcome.error = *fail_with;
  } else {
    held = password;
    ++writes;
  }
  answer_on_ui_thread(std::move(done), std::move(outcome));
}

}  // namespace plexaro::app
