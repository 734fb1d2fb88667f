// Settings: config.json as read and written, the password rule and the port rule of a save.
#include <QLineEdit>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "settings/app_config.h"

namespace plexaro::app::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Runs the window against a throwaway settings folder and an in-memory credential store, then
// compares what the fields show, the bytes on disk, the password the store holds and the message
// boxes recorded. The settings file is read while the window is being built, so a test puts its
// file and store content in place before start() or before making its own MA2GuiApp. The password
// may arrive later, hence wait_for_password. Tests with several cases build a new folder and
// window for each, so that no case sees the leftovers of another. The tests at the end call the
// settings functions without a window.
class SettingsTest : public AppTest {};

TEST_F(SettingsTest, NoConfigShowsDefaultsAndCreatesNoFile) {
  start();
  EXPECT_EQ(app->host_var->text(), "");
  EXPECT_EQ(app->port_var->text(), "30000");
  EXPECT_EQ(app->user_var->text(), "administrator");
  EXPECT_EQ(app->pass_var->text(), "admin");  // the factory password from defaults.json
  EXPECT_EQ(app->pass_var->echoMode(), QLineEdit::Password);
  EXPECT_EQ(app->importexport_var->text(), "");
  // Opening the window may create the folder, but config.json must not appear before something is
  // saved.
  EXPECT_TRUE(fs::is_directory(appdata.user_folder()));
  EXPECT_FALSE(fs::exists(appdata.config()));
}

TEST_F(SettingsTest, SaveWritesExactBytesWithoutPassword) {
  start();
  app->host_var->setText(QStringLiteral("192.168.0.10"));
  // The spaces are part of the case: the save reads the text as 8000 and writes a JSON number,
  // while the field itself is not rewritten.
  app->port_var->setText(QStringLiteral(" 8000 "));
  app->user_var->setText(QStringLiteral("照明 \"op\""));
  app->pass_var->setText(QStringLiteral("s3cret"));
  app->importexport_var->setText(QStringLiteral("C:\\MA\\importexport"));
  app->_save_config();

  EXPECT_EQ(read_file(appdata.config()),
            "{\n"
            "  \"host\": \"192.168.0.10\",\n"
            "  \"port\": 8000,\n"
            "  \"username\": \"照明 \\\"op\\\"\",\n"
            "  \"importexport_dir\": \"C:\\\\MA\\\\importexport\"\n"
            "}");
  // The password leaves by one road only: the store gets it and the settings in memory keep it,
  // but the file does not.
  EXPECT_EQ(store->held, "s3cret");
  EXPECT_EQ(app->config_data.port, 8000);
  EXPECT_EQ(app->config_data.password, "s3cret");
  EXPECT_EQ(app->port_var->text(), " 8000 ");  // the field keeps the text as typed
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, MessageBoxKind::Information);
  EXPECT_EQ(boxes[0].title, "保存完了");
  EXPECT_EQ(boxes[0].text, "接続設定を保存しました。");
  // Nothing but config.json is left in the folder (no temporary file).
  EXPECT_EQ(std::distance(fs::directory_iterator(appdata.user_folder()), fs::directory_iterator()),
            1);
}

TEST_F(SettingsTest, PartialFileFillsDefaultsAndUnknownKeyIsDroppedAtSave) {
  // Two known keys are given, two are missing and one is unknown, so a single start shows both the
  // values taken and the defaults filled in.
  given_config(R"({"host": "10.0.0.5", "port": 7000, "colour": "blue"})");
  start();
  EXPECT_EQ(app->host_var->text(), "10.0.0.5");
  EXPECT_EQ(app->port_var->text(), "7000");
  EXPECT_EQ(app->user_var->text(), "administrator");
  EXPECT_EQ(app->importexport_var->text(), "");
  app->_save_config();
  const std::string saved = read_file(appdata.config());
  // A save writes the known settings instead of patching the old text, so a foreign key is lost
  // while the port read from the file survives.
  EXPECT_THAT(saved, Not(HasSubstr("colour")));
  EXPECT_THAT(saved, HasSubstr("\"port\": 7000"));
}

TEST_F(SettingsTest, PasswordRule) {
  struct Case {
    const char* what;
    // nullopt means that the store holds nothing, an empty string that an empty password was
    // saved. Only the first lets the search go on to the file and then to the factory password.
    std::optional<std::string> held;
    const char* config;
    const char* expected;
  };
  const Case cases[] = {
      {"store wins over the file", "from-store", R"({"password": "from-file"})", "from-store"},
      {"empty saved password counts as held", "", R"({"password": "from-file"})", ""},
      {"file key where the store holds none", std::nullopt, R"({"password": "from-file"})",
       "from-file"},
      {"factory password otherwise", std::nullopt, R"({"host": "x"})", "admin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempAppData fresh;
    fs::create_directories(fresh.user_folder());
    write_file(fresh.config(), c.config);
    auto owned = std::make_unique<InMemoryCredentialStore>();
    // Filled before the move below, since the window owns the store afterwards and `owned` is
    // null.
    owned->held = c.held;
    MA2GuiApp local(0.02, std::move(owned));
    // The store is read apart from the building of the window, so a check made at once could still
    // see an earlier value in the field.
    wait_for_password(local);
    EXPECT_EQ(local.pass_var->text().toStdString(), c.expected);
  }
}

TEST_F(SettingsTest, EmptyPasswordSavedStaysEmptyAtNextStart) {
  start();
  app->pass_var->clear();
  app->_save_config();
  auto next_store = std::make_unique<InMemoryCredentialStore>();
  // Copied before app.reset(): a window takes its store by unique_ptr, so the old store may be
  // gone together with the old window.
  next_store->held = store->held;
  app.reset();
  MA2GuiApp next(0.02, std::move(next_store));
  wait_for_password(next);
  // The held value is an empty string and not nullopt, so the factory password "admin" must not
  // come back.
  EXPECT_EQ(next.pass_var->text(), "");
}

TEST_F(SettingsTest, BrokenConfigIsSetAsideAndNamedInTheLog) {
  // The first text is cut off in the middle; the other two are valid JSON whose top level is not
  // an object and so hold no settings.
  for (const char* broken : {"{\"host\": ", "[1, 2]", "\"text\""}) {
    SCOPED_TRACE(broken);
    TempAppData fresh;
    fs::create_directories(fresh.user_folder());
    write_file(fresh.config(), broken);
    MA2GuiApp local(0.02, std::make_unique<InMemoryCredentialStore>());
    EXPECT_EQ(local.host_var->text(), "");
    EXPECT_EQ(local.port_var->text(), "30000");
    EXPECT_FALSE(fs::exists(fresh.config()));
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(fresh.user_folder()))
      kept.push_back(entry.path());
    // One entry in the folder, with the same bytes as before, shows that the file was renamed:
    // neither deleted nor copied nor replaced by a new config.json.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_THAT(kept[0].filename().string(), ::testing::StartsWith("config.json.broken-"));
    EXPECT_EQ(read_file(kept[0]), broken);
    // Log lines wait in a queue; polling by hand moves them into log_text without depending on the
    // event loop.
    local._poll_log_queue();
    const std::string log = local.log_text->toPlainText().toStdString();
    EXPECT_THAT(log, HasSubstr("既定の設定で起動します"));
    EXPECT_THAT(log, HasSubstr(kept[0].filename().string()));
  }
}

// Whatever stands at the settings path, the window opens with the defaults: only a regular file
// of at most the size cap is read, anything else is set aside under the broken-file name.
TEST_F(SettingsTest, UnusableSettingsPathIsSetAsideAndTheWindowOpens) {
  struct Case {
    const char* what;
    // `make` puts the obstacle at the path it is given; `kept_as` is the type the entry must still
    // have after it was set aside.
    std::function<void(const fs::path&)> make;
    fs::file_type kept_as;
  };
  const auto oversized = [](const fs::path& p) {
    // Valid JSON, padded past the cap: its size alone rules it out.
    write_file(p, R"({"host": "10.9.9.9"})" + std::string(2 * 1024 * 1024, ' '));
  };
  std::vector<Case> cases = {
      {"folder", [](const fs::path& p) { fs::create_directories(p / "inner"); },
       fs::file_type::directory},
      {"2 MiB file", oversized, fs::file_type::regular},
  };
#ifndef _WIN32
  // Opening a FIFO for reading normally blocks until a writer comes, so the window would hang here
  // if it opened the path before looking at its type. The ASSERT needs a void function and on
  // failure leaves only this lambda, not the test.
  cases.push_back({"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                   fs::file_type::fifo});
  // /dev/zero never ends, so reading it to the end would never return. The link itself is what
  // gets renamed; its target stays where it is.
  cases.push_back({"link to /dev/zero",
                   [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                   fs::file_type::symlink});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempAppData fresh;
    fs::create_directories(fresh.user_folder());
    c.make(fresh.config());
    MA2GuiApp local(0.02, std::make_unique<InMemoryCredentialStore>());
    // For the oversized file this also proves that nothing was read, since its JSON names the host
    // 10.9.9.9.
    EXPECT_EQ(local.host_var->text(), "");
    EXPECT_EQ(local.port_var->text(), "30000");
    // symlink_status looks at the entry itself. A plain exists() would follow a link and report on
    // its target instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(fresh.config())));
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(fresh.user_folder()))
      kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_THAT(kept[0].filename().string(), ::testing::StartsWith("config.json.broken-"));
    EXPECT_EQ(fs::symlink_status(kept[0]).type(), c.kept_as);
    local._poll_log_queue();
    const std::string log = local.log_text->toPlainText().toStdString();
    EXPECT_THAT(log, HasSubstr("既定の設定で起動します"));
    EXPECT_THAT(log, HasSubstr(kept[0].filename().string()));
    // The next save writes a fresh file in its place.
    local.message_box_hook = [](MessageBoxKind, const QString&, const QString&) {};
    local._save_config();
    EXPECT_TRUE(fs::is_regular_file(fresh.config()));
  }
}

TEST_F(SettingsTest, FileOfExactlyTheCapAndALinkToAFileAreRead) {
  const std::string head = R"({"host": "10.9.9.9"})";
  // The head is 20 bytes long, so 1048576 - 20 = 1048556 spaces bring the file to exactly 1 MiB.
  // The cap is inclusive: this size is still read.
  given_config(head + std::string(1024 * 1024 - head.size(), ' '));
  start();
  EXPECT_EQ(app->host_var->text(), "10.9.9.9");
#ifndef _WIN32
  TempAppData fresh;
  fs::create_directories(fresh.user_folder());
  write_file(fresh.dir() / "elsewhere.json", R"({"host": "10.8.8.8"})");
  // A link as such is no reason for refusal; what counts is that it leads to a regular file,
  // unlike the /dev/zero case above.
  fs::create_symlink(fresh.dir() / "elsewhere.json", fresh.config());
  MA2GuiApp local(0.02, std::make_unique<InMemoryCredentialStore>());
  EXPECT_EQ(local.host_var->text(), "10.8.8.8");
#endif
}

TEST_F(SettingsTest, PortRule) {
  struct Case {
    const char* typed;
    std::optional<std::int64_t> saved;  // nullopt: nothing is written
  };
  // Outer spaces are dropped, full-width digits count as digits, an underscore may stand between
  // digits, and "0012" is decimal 12, not octal 10. Form is checked but not range, so -1 and 70000
  // are saved as typed. Empty text means the default 30000, while a fraction, letters or an inner
  // space refuse the save.
  const Case cases[] = {
      {" 8000 ", 8000},
      {"３００００", 30000},
      {"1_000", 1000},
      {"0012", 12},
      {"-1", -1},
      {"70000", 70000},
      {"", 30000},
      {"1.5", std::nullopt},
      {"abc", std::nullopt},
      {"1 000", std::nullopt},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::error_code ec;
    // Without the file of the case before, a config.json found after the save can only come from
    // this case.
    fs::remove(appdata.config(), ec);
    boxes.clear();
    // Window and store live through all the cases, so a refused save is measured against the
    // values just before it and not against zero.
    const int writes_before = store->writes;
    const std::int64_t port_before = app->config_data.port;
    app->port_var->setText(QString::fromUtf8(c.typed));
    app->_save_config();
    if (c.saved) {
      // The comma and line end close the number, so an expected 12 cannot match a saved 120.
      EXPECT_THAT(read_file(appdata.config()),
                  HasSubstr("\"port\": " + std::to_string(*c.saved) + ",\n"));
      EXPECT_EQ(app->config_data.port, *c.saved);
      EXPECT_EQ(boxes.size(), 1u);
    } else {
      // A refused port stops the save as a whole: no file, no write to the store, no change in
      // memory and no box.
      EXPECT_FALSE(fs::exists(appdata.config()));
      EXPECT_EQ(store->writes, writes_before);
      EXPECT_EQ(app->config_data.port, port_before);
      EXPECT_TRUE(boxes.empty());
    }
    EXPECT_EQ(app->port_var->text(), QString::fromUtf8(c.typed));
  }
}

TEST_F(SettingsTest, FailingCredentialStoreNeverStoresPasswordInTheClear) {
  // Set before start() so that the store fails with this text from the beginning; the text must
  // turn up again in the error box.
  store_failure = "The name org.freedesktop.secrets was not provided";
  start();
  app->host_var->setText(QStringLiteral("10.1.1.1"));
  app->pass_var->setText(QStringLiteral("topsecret"));
  app->_save_config();
  const std::string saved = read_file(appdata.config());
  // The failing store does not hold up the other settings, which are still written.
  EXPECT_THAT(saved, HasSubstr("10.1.1.1"));
  EXPECT_THAT(saved, Not(HasSubstr("topsecret")));
  // Not even the key may appear, so the file gives no hint that a password was left out.
  EXPECT_THAT(saved, Not(HasSubstr("password")));
  ASSERT_EQ(boxes.size(), 1u);  // the error only, no confirmation
  EXPECT_EQ(boxes[0].kind, MessageBoxKind::Error);
  EXPECT_EQ(boxes[0].title, "エラー");
  EXPECT_THAT(boxes[0].text, HasSubstr("パスワード"));
  EXPECT_THAT(boxes[0].text, HasSubstr("org.freedesktop.secrets"));
}

TEST_F(SettingsTest, UnwritableConfigShowsErrorAndNoConfirmation) {
  // The start has to come first: a folder already standing at the path would be set aside while
  // the window opens and would no longer block the save.
  start();
  // A folder where config.json should be makes the replace fail.
  fs::create_directories(appdata.config() / "blocked");
  app->_save_config();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, MessageBoxKind::Error);
  EXPECT_THAT(boxes[0].text, HasSubstr("config.json"));
  // The failed save must leave what stands at the path untouched.
  EXPECT_TRUE(fs::is_directory(appdata.config() / "blocked"));
}

TEST(UserFolder, AppDataThenHome) {
  EXPECT_EQ(settings::user_folder_for(fs::path("/data/roaming"), "/home/u"),
            fs::path("/data/roaming/Plexaro"));
  // An empty value still counts as set, so the result is the relative path "Plexaro" and there is
  // no fallback to the home folder; only nullopt falls back.
  EXPECT_EQ(settings::user_folder_for(fs::path(""), "/home/u"),
            fs::path("Plexaro"));  // set but empty
  EXPECT_EQ(settings::user_folder_for(std::nullopt, "/home/u"), fs::path("/home/u/Plexaro"));
}

TEST(FactoryPassword, FromDefaultsFileElseEmpty) {
  TempAppData temp;
  const fs::path file = temp.dir() / "defaults.json";
  // The file does not exist yet. A missing file and, further down, an unreadable text both give an
  // empty password instead of an exception.
  EXPECT_EQ(settings::load_factory_password(file), "");
  write_file(file, R"({"factory_password": "admin"})");
  EXPECT_EQ(settings::load_factory_password(file), "admin");
  write_file(file, "not json");
  EXPECT_EQ(settings::load_factory_password(file), "");
}

}  // namespace
}  // namespace plexaro::app::testing
