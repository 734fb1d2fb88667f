/*
 * Checks the simulator's side of a console conversation byte by byte: greeting, login, listings in
 * both layouts, drive selection and the prompt after a reply. The wire tests start a ConsoleSim,
 * connect a RawClient to its port, and split the replies with lines_of and columns_of. A login has
 * to come before the listings, because the login state belongs to the conversation under test. The
 * remaining tests ask the simulator object itself about its log, connection counts, start and
 * stop.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>

#include "raw_client.h"
#include "session.h"
#include "support/console_sim.h"
#include "support/temp_dir.h"

namespace plexaro::console_sim_test {
namespace {

using test_support::ConsoleSim;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// The number is right-aligned in two places after the 12 characters of "FixtureType ", so index 13
// holds its last digit for both " 3" and "31". The size test keeps that index inside the line.
bool is_entry_line(const std::string& line) {
  return line.starts_with("FixtureType ") && line.size() > 13 && line[13] >= '0' && line[13] <= '9';
}

TEST(ConsoleSimConversation, GreetsThenListsFixtureTypesOnlyAfterLogin) {
  ConsoleSim sim;
  RawClient client(sim.port());
  const std::string greeting = client.read_quiet();
  // As captured: a prompt before the last text, then the prompt with no line end after it.
  EXPECT_THAT(greeting, EndsWith("\r\n [Channel]>Please login !\r\n\r [Channel]>\x1b[K"));

  // All three commands use one connection: a refused login must leave it open, so that the right
  // password still works afterwards.
  EXPECT_THAT(client.command("List FixtureType"), HasSubstr("NOT LOGGED IN"));
  EXPECT_THAT(client.command("Login administrator wrong"), HasSubstr("LOGIN FAILED"));
  EXPECT_THAT(client.command("Login administrator admin"), Not(HasSubstr("Error")));

  const std::string reply = client.command("List FixtureType");
  EXPECT_THAT(reply, EndsWith("\n\r\r [Fixture]>\x1b[K"));
  const auto lines = lines_of(reply);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "Executing : List FixtureType");

  const auto first_entry = std::find_if(lines.begin(), lines.end(), is_entry_line);
  // The line before the first entry is read next, so an entry at the very start must stop the
  // test. If no entry matched, that line is merely the last one, and the count of 38 fails.
  ASSERT_NE(first_entry, lines.begin());
  // The title line, coloured; its titles stand over their columns.
  const std::string titles = *(first_entry - 1);
  EXPECT_THAT(titles, StartsWith("\x1b[32m               No.  LongName"));
  std::vector<std::string> entries;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(entries), is_entry_line);
  ASSERT_EQ(entries.size(), 38u);  // every type of the sample library, in its order

  // Every value starts at its title's column (counted in characters); a blank cell is blanks.
  const auto column_of = [&](const std::string& title) {
    // The colour sequence takes 5 bytes but no column. LongName is found at byte 25 and so stands
    // at column 20, where "Zeta Spot" starts in its entry.
    return titles.find(title) - std::string("\x1b[32m").size();
  };
  const auto cell = [&](const std::string& line, const std::string& title, std::size_t size) {
    const auto chars = [](const std::string& s) {
      std::u32string out;
      for (std::size_t i = 0; i < s.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a character counts
        // once. "LEDパーライト" is 18 bytes but 8 characters.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out += U'x';
      }
      return out.size();
    };
    // Turns a character column into a byte offset. The count rises on a character's first byte, so
    // the offset is exact when a one-byte padding blank comes just before the column.
    std::size_t at = 0;
    while (chars(line.substr(0, at)) < column_of(title)) ++at;
    return line.substr(at, size);
  };
  EXPECT_EQ(entries[2].substr(0, 22), "FixtureType  3 3    Ze");
  // Three characters are compared so that the blank after the number is checked too; a longer
  // number would fail.
  EXPECT_EQ(cell(entries[2], "DMXFootprint", 3), "16 ");
  EXPECT_EQ(cell(entries[0], "Mode", 4), "    ");        // Dimmer has no mode
  EXPECT_EQ(cell(entries[15], "ShortManu", 4), "    ");  // Nova Stage has no short name
  EXPECT_EQ(cell(entries[15], "DMXFootprint", 3), "16 ");
  EXPECT_EQ(cell(entries[30], "DMXFootprint", 2), "8 ");  // after Japanese names
  EXPECT_THAT(columns_of(entries[30]),
              ElementsAre("FixtureType 31 31", "LEDパーライト", "LEDパー", "光学機器", "KK", "8",
                          "1", "8ch", "0", "[automatic]", "(7)"));
}

TEST(ConsoleSimConversation, ListsFixtureTypesInTheEarlierLayoutWhenAsked) {
  ConsoleSim::Options options;
  options.extra_args = {"--layout", "two-blank"};
  ConsoleSim sim(options);
  auto client = logged_in(sim.port());
  const auto lines = lines_of(client->command("List FixtureType"));
  std::vector<std::string> entries;
  // is_entry_line does not fit here: the number is not padded, so "FixtureType 3" has a blank at
  // index 13.
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(entries),
               [](const std::string& l) { return l.starts_with("FixtureType "); });
  ASSERT_EQ(entries.size(), 38u);  // no title line
  // Empty fields leave only blanks, so the columns after them move left.
  EXPECT_THAT(columns_of(entries[2]),
              ElementsAre("FixtureType 3", "3", "Zeta Spot", "ZSpot", "Zeta Lighting", "ZTL", "16",
                          "0", "Standard", "No"));
  // This type has neither a short name nor a mode. It yields 8 columns against the 10 of type 3,
  // and the manufacturer stands where the short name would be.
  EXPECT_THAT(columns_of(entries[26]), ElementsAre("FixtureType 27", "27", "Fresnel 1K",
                                                   "Theatre Optic", "TO", "1", "0", "No"));
}

// The bytes around a reply, as the console's captures show them, and a console that prints no
// prompt at all.
TEST(ConsoleSimConversation, FramesRepliesAsTheConsoleDoesOrWithoutAnyPrompt) {
  {
    ConsoleSim sim(ConsoleSim::Options{}.with_groups({{1, "Stage Warm"}}));
    auto client = logged_in(sim.port());
    // Compared whole, because the line ends are LF CR, not CR LF. The Name column fits its longest
    // name and two blanks: "Stage Warm" has 10 characters, so Info starts 12 after Name.
    EXPECT_EQ(client->command("List Group"),
              "Executing : List Group\n\r\x1b[32m        No.  Name        Info  \x1b[0m\n\r"
              "Group 1 1    Stage Warm\n\r\r [Fixture]>\x1b[K");
    EXPECT_EQ(client->command("CD Root"), "Executing : CD Root\n\r\r [Fixture]>\x1b[K");
  }
  {
    ConsoleSim::Options options;
    options.extra_args = {"--prompt", "none"};
    ConsoleSim sim(options);
    RawClient client(sim.port());
    // The greeting keeps CR LF even without a prompt, while the replies below end in LF CR.
    EXPECT_THAT(client.read_quiet(), EndsWith("Telnet: Login Enabled\r\nPlease login !\r\n"));
    EXPECT_EQ(client.command("Login administrator admin"),
              "Executing : Login administrator admin\n\r\x1b[32mLogged in as User "
              "'administrator'\x1b[0m\n\r");
    EXPECT_EQ(client.command("CD Root"), "Executing : CD Root\n\r");
  }
}

TEST(ConsoleSimConversation, EditSetupListsAndSelectsDrivesAndNamesTheFolderInThePrompt) {
  ConsoleSim sim;
  auto client = logged_in(sim.port());
  // The same command is refused here and lists the drives after CD EditSetup, so the order of
  // these lines is the point of the test.
  EXPECT_THAT(client->command("SelectDrive"), HasSubstr("Error #72: COMMAND NOT EXECUTED"));
  EXPECT_THAT(client->command("CD EditSetup"), EndsWith("\r /EditSetup >\x1b[K"));
  const std::string drives = client->command("SelectDrive");
  EXPECT_THAT(drives, HasSubstr("1  name='Internal' path='" +
                                (sim.drive() / "shows").generic_string() + "'"));
  EXPECT_THAT(drives, HasSubstr("name='USB 1'"));
  EXPECT_THAT(client->command("SelectDrive 1"), HasSubstr("Drive 1 'Internal' selected"));
  EXPECT_THAT(client->command("SelectDrive 9"), HasSubstr("Error #72"));
  EXPECT_THAT(client->command("CD Root"), EndsWith("\r [Fixture]>\x1b[K"));
  EXPECT_THAT(client->command("Blackout Now"), HasSubstr("Error #72: COMMAND NOT EXECUTED"));
}

TEST(ConsoleSimConversation, LogsReceivedLinesWithoutPasswordsAndCountsConnections) {
  // The password contains a blank: the user name ends at the first one and the rest of the line is
  // the password.
  ConsoleSim sim(ConsoleSim::Options{}.with_login("tech", "p w"));
  {
    RawClient first(sim.port());
    first.read_quiet();
    EXPECT_THAT(first.command("Login tech p w"), HasSubstr("Logged in"));
    RawClient second(sim.port());
    second.read_quiet();
    // This client never logs in, yet its line must still appear in the log.
    second.command("List Group");
    // Counted inside the block, while both clients are alive; leaving the block closes them.
    EXPECT_EQ(sim.connections_open_now(), 2);
  }
  EXPECT_TRUE(sim.wait_until_no_connections());
  // Unlike the open count, this total does not fall when connections close.
  EXPECT_EQ(sim.connections_opened(), 2);
  EXPECT_THAT(sim.received_lines(), ElementsAre("Login tech ***", "List Group"));
}

TEST(ConsoleSimConversation, MasksEveryFormOfLoginLine) {
  const struct {
    std::string line;
    std::string logged;
  } cases[] = {
      {"Login administrator admin", "Login administrator ***"},
      {"Login  secret", "Login  ***"},  // empty user name
      {"login tech two words", "login tech ***"},
      {"Login secret", "Login ***"},  // a lone word may be the password
      {"Login", "Login"},
      {"  Login tech pw", "  Login tech ***"},  // leading blanks do not hide a login from the mask
      {"LOGIN\ttech pw", "LOGIN\ttech ***"},
      {"Loginx a b", "Loginx a b"},
      {"List Group", "List Group"},
  };
  // The masking function is called directly. It keeps the user name and the line's own spelling
  // and blanks, and puts one *** for the whole rest, so the log does not show how many words the
  // password had.
  for (const auto& c : cases) EXPECT_EQ(console_sim::masked_for_log(c.line), c.logged) << c.line;
}

TEST(ConsoleSimSupport, StopsTheSimulatorAndFindsPortsThatRefuse) {
  const auto refused = [](std::uint16_t port) {
    try {
      RawClient client(port);
      return false;
    } catch (const std::system_error&) {
      // The RawClient constructor reports a failed connection by throwing, and any system error
      // counts as a refusal here.
      return true;
    }
  };
  EXPECT_TRUE(refused(test_support::unused_port()));
  ConsoleSim sim;
  const auto port = sim.port();
  // Shows that the port did accept connections, so the refusal after stop() is the effect of
  // stopping.
  EXPECT_FALSE(refused(port));
  sim.stop();
  EXPECT_FALSE(sim.running());
  EXPECT_TRUE(refused(port));
}

TEST(ConsoleSimSupport, ReportsASimulatorThatCannotStart) {
  const test_support::TempDir dir("plexaro-sim-bad-library");
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before the simulator reads it. The line has three fields, where the library in the
  // bounds test has seven.
  std::ofstream(dir.path() / "library.txt") << "1|only three|fields\n";
  EXPECT_THROW(ConsoleSim(ConsoleSim::Options{}.with_library(dir.file("library.txt"))),
               std::runtime_error);
}

}  // namespace
}  // namespace plexaro::console_sim_test
