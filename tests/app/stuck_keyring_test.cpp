// A keyring that is there but never answers (a Secret Service that swallows every call, on a
// D-Bus session of this test alone): the window opens at once with the default password, the
// log says that the password could not be read, and "設定を保存" shows its error within the
// store's limit. CTest runs this under a dbus-run-session of its own.
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "app_fixture.h"

namespace plexaro::app::testing {
namespace {

using ::testing::HasSubstr;

class StuckKeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service_.start(QString::fromUtf8(PLEXARO_SILENT_SECRET_SERVICE), {});
    ASSERT_TRUE(service_.waitForStarted(10000));
    ASSERT_TRUE(process_until([&] { return service_.canReadLine(); }, 10000))
        << service_.readAllStandardError().toStdString();
    ASSERT_EQ(service_.readLine().trimmed(), "ready");
  }
  void TearDown() override {
    service_.kill();
    service_.waitForFinished(5000);
  }

  QProcess service_;
  TempAppData appdata;
};

TEST_F(StuckKeyringTest, TheWindowOpensAtOnceAndSavingFailsWithinTheLimit) {
  QElapsedTimer clock;
  clock.start();
  MA2GuiApp app(0.02, make_system_credential_store("Plexaro-stuck-test"));
  const auto opened_ms = clock.elapsed();
  std::vector<ShownBox> boxes;
  app.message_box_hook = [&](MessageBoxKind kind, const QString& title, const QString& text) {
    boxes.push_back({kind, title.toStdString(), text.toStdString()});
  };
  app.root->show();
  EXPECT_EQ(app.pass_var->text(), "admin");  // the factory password until the store answers
  EXPECT_FALSE(app.password_settled());

  // Saving while the read still waits: the write waits behind it and gives up at the limit.
  clock.restart();
  app.host_var->setText(QStringLiteral("10.1.1.1"));
  app._save_config();
  const auto saved_ms = clock.elapsed();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "エラー");
  EXPECT_EQ(boxes[0].text,
            "パスワードを資格情報ストアに保存できませんでした: 5秒以内に応答がありません\n"
            "パスワードは平文では保存しません。\n\nその他の接続設定は保存しました。");
  EXPECT_THAT(read_file(appdata.config()), HasSubstr("10.1.1.1"));

  ASSERT_TRUE(process_until([&] { return app.password_settled(); }, 10000));
  app._poll_log_queue();
  EXPECT_THAT(app.log_text->toPlainText().toStdString(),
              HasSubstr("資格情報ストアからパスワードを読み込めませんでした: "
                        "5秒以内に応答がありません"));
  EXPECT_EQ(app.pass_var->text(), "admin");
  std::printf("silent keyring: window made in %lld ms, save answered in %lld ms\n",
              static_cast<long long>(opened_ms), static_cast<long long>(saved_ms));
  // The store's limit and no more (the fault held each of them for 50 s).
  const auto limit = std::chrono::milliseconds(kCredentialStoreLimit).count();
  EXPECT_LT(opened_ms, limit);
  EXPECT_LT(saved_ms, limit + 2000);
}

}  // namespace
}  // namespace plexaro::app::testing
