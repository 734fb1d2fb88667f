// The password through the real credential store (Secret Service via QtKeychain on Linux, the
// Credential Manager on Windows), and never in config.json. On Linux it runs under
// scripts/with-keyring; in CI a missing store is a failure, not a skip.
#include <QLineEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "app_fixture.h"

namespace plexaro::app::testing {
namespace {

// An entry name of this test run alone, so a developer's saved password is never touched.
std::string test_service() {
  std::random_device rd;
  return "Plexaro-test-" + std::to_string(rd());
}

void delete_entry(const std::string& service) {
  delete_system_credential(service, kCredentialKey);
  delete_system_credential(service, "probe");
}

class KeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service = test_service();
    auto probe = make_system_credential_store(service, "probe");
    auto written = wait_for_store(
        [&](CredentialStore::Done done) { probe->write_password("probe", std::move(done)); });
    auto read =
        wait_for_store([&](CredentialStore::Done done) { probe->read_password(std::move(done)); });
    std::optional<std::string> problem;
    if (!written || !read) {
      problem = "no answer";
    } else if (written->error || read->error) {
      problem = written->error ? *written->error : *read->error;
    } else if (read->password != std::optional<std::string>("probe")) {
      problem = "the probe password did not read back";
    }
    if (problem) {
      const std::string reason = "no credential store reachable: " + *problem;
      if (qEnvironmentVariable("CI") == QStringLiteral("true")) FAIL() << reason;
      GTEST_SKIP() << reason << " (run under scripts/with-keyring)";
    }
  }
  void TearDown() override {
    if (!service.empty()) delete_entry(service);
  }

  std::unique_ptr<MA2GuiApp> make_app(std::vector<ShownBox>& boxes) {
    auto app = std::make_unique<MA2GuiApp>(0.02, make_system_credential_store(service));
    wait_for_password(*app);
    app->message_box_hook = [&boxes](MessageBoxKind kind, const QString& title,
                                     const QString& text) {
      boxes.push_back({kind, title.toStdString(), text.toStdString()});
    };
    return app;
  }

  TempAppData appdata;
  std::string service;
};

TEST_F(KeychainTest, PasswordRoundTripsThroughTheStoreAndNeverReachesTheFile) {
  const std::string secret = "kc-Pässwörd-" + std::to_string(std::random_device{}());
  std::vector<ShownBox> boxes;
  {
    auto app = make_app(boxes);
    EXPECT_EQ(app->pass_var->text(), "admin");  // nothing held yet: the factory password
    app->pass_var->setText(QString::fromStdString(secret));
    app->_save_config();
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "保存完了");
  const std::string file = read_file(appdata.config());
  EXPECT_THAT(file, ::testing::HasSubstr("\"username\""));
  EXPECT_THAT(file, ::testing::Not(::testing::HasSubstr(secret)));
  EXPECT_THAT(file, ::testing::Not(::testing::HasSubstr("password")));

  // The next start reads it back from the store.
  {
    auto app = make_app(boxes);
    EXPECT_EQ(app->pass_var->text().toStdString(), secret);
    // An empty password is held too: the next start shows it empty, not the factory one.
    app->pass_var->clear();
    app->_save_config();
  }
  auto app = make_app(boxes);
  EXPECT_EQ(app->pass_var->text(), "");
}

}  // namespace
}  // namespace plexaro::app::testing
