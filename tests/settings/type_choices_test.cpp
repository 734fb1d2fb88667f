// The remembered type choices without a console: which listed type a choice names, the file's
// bytes, replacing and clearing, a broken or missing file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "settings/type_choices.h"
#include "support/temp_dir.h"

namespace plexaro::settings {
namespace {

namespace fs = std::filesystem;
using console::FixtureTypeEntry;
using test_support::TempDir;

// Exercises the store of remembered choices on real files in a temporary folder, comparing parsed
// choices and, where the format matters, raw bytes. A choice joins a question, the workbook's type
// name and channel count, with the console type that answered it. remember_type_choice writes it,
// load_type_choices reads it back, and find_remembered looks for that type in the console's
// current list. The question is the key throughout: a later answer to the same name and count
// takes the place of the earlier one. Reading in binary mode keeps line ends as they are on disk,
// so byte comparisons hold on Windows too.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// kStandard and kExtended share name and manufacturer, so between these two the mode has to
// decide, not the name alone.
const FixtureTypeEntry kStandard{3, "Zeta Spot", "ZS", "Acme", "16", "Standard"};
const FixtureTypeEntry kExtended{4, "Zeta Spot", "ZS", "Acme", "24", "Extended"};
const FixtureTypeEntry kWash{5, "Zeta Wash", "ZW", "Acme", "12", "Basic"};

TEST(TypeChoices, RememberedTypeIsTakenOnlyWhenExactlyOneListedTypeCarriesIt) {
  const std::vector<TypeChoice> choices = {make_type_choice("Spot", 20, kExtended),
                                           make_type_choice("Beam", std::nullopt, kWash)};
  // No goes from 4 to 40 and the footprint from 24 to 25, yet the type is still taken: neither
  // value is part of what identifies it.
  FixtureTypeEntry renumbered = kExtended;
  renumbered.No = 40;
  renumbered.DMXFootprint = "25";
  // The new name begins with the old one, so a comparison by prefix would wrongly accept it.
  FixtureTypeEntry other_maker = kExtended;
  other_maker.Manufacturer = "Acme Lighting";
  // Differs from kExtended in No alone. The remembered No is 4, like the first of the two, but it
  // must not break the tie.
  FixtureTypeEntry twin = kExtended;
  twin.No = 9;
  struct Case {
    const char* what;
    std::string type_name;
    std::optional<std::int64_t> count;
    std::vector<FixtureTypeEntry> listed;
    std::optional<std::int64_t> taken;  // the No taken, or nullopt: asked again
  } cases[] = {
      {"as remembered", "Spot", 20, {kStandard, kExtended, kWash}, 4},
      {"another show numbers it differently", "Spot", 20, {kStandard, renumbered}, 40},
      {"without a channel count", "Beam", std::nullopt, {kExtended, kWash}, 5},
      {"the type is gone", "Spot", 20, {kStandard, kWash}, std::nullopt},
      {"only its manufacturer differs", "Spot", 20, {kStandard, other_maker}, std::nullopt},
      {"listed twice", "Spot", 20, {kExtended, kStandard, twin}, std::nullopt},
      {"another channel count", "Spot", 16, {kStandard, kExtended}, std::nullopt},
      {"a name that differs in case", "spot", 20, {kStandard, kExtended}, std::nullopt},
      {"nothing remembered", "Wash", 12, {kStandard, kExtended}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto found = find_remembered(choices, c.type_name, c.count, c.listed);
    // Has to be an ASSERT: the loop body below reads c.taken whenever something was found, which
    // is valid only if both sides agree.
    ASSERT_EQ(found.has_value(), c.taken.has_value());
    if (found) {
      EXPECT_EQ(found->No, *c.taken);
    }
  }
}

TEST(TypeChoices, FileHoldsEachAnswerOnceAndANewAnswerReplacesTheOld) {
  TempDir dir;
  // Nothing here makes "folder", so the first remembered answer has to create it along with the
  // file.
  const fs::path file = fs::path(dir.file("folder")) / kTypeChoicesFileName;
  EXPECT_TRUE(load_type_choices(file).choices.empty());  // no file yet: nothing remembered

  EXPECT_EQ(remember_type_choice(file, make_type_choice("Spot", 20, kExtended)), "");
  EXPECT_EQ(remember_type_choice(file, make_type_choice("ムービング", std::nullopt, kWash)), "");
  // Same name and count as the first answer, so Standard takes Extended's place at the head of the
  // list and the file below holds two entries, not three.
  EXPECT_EQ(remember_type_choice(file, make_type_choice("Spot", 20, kStandard)), "");
  // Fixes the format byte for byte: key order, two-space indent, null for a missing count,
  // Japanese text written as plain UTF-8 and a line end after the last brace.
  EXPECT_EQ(read_bytes(file),
            "{\n"
            "  \"version\": 1,\n"
            "  \"choices\": [\n"
            "    {\n"
            "      \"type_name\": \"Spot\",\n"
            "      \"channel_count\": 20,\n"
            "      \"LongName\": \"Zeta Spot\",\n"
            "      \"Mode\": \"Standard\",\n"
            "      \"Manufacturer\": \"Acme\",\n"
            "      \"DMXFootprint\": \"16\",\n"
            "      \"No\": 3\n"
            "    },\n"
            "    {\n"
            "      \"type_name\": \"ムービング\",\n"
            "      \"channel_count\": null,\n"
            "      \"LongName\": \"Zeta Wash\",\n"
            "      \"Mode\": \"Basic\",\n"
            "      \"Manufacturer\": \"Acme\",\n"
            "      \"DMXFootprint\": \"12\",\n"
            "      \"No\": 5\n"
            "    }\n"
            "  ]\n"
            "}\n");
  // The same type name with another channel count is another question.
  remember_type_choice(file, make_type_choice("Spot", 16, kExtended));
  // The three are Spot with 20 channels, ムービング without a count, and Spot with 16.
  EXPECT_EQ(load_type_choices(file).choices.size(), 3u);

  // Clearing removes the file itself rather than leaving an empty list, and reports how many
  // choices it held.
  const ClearedTypeChoices cleared = clear_type_choices(file);
  EXPECT_EQ(cleared.forgotten, 3u);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(clear_type_choices(file).forgotten, 0u);  // nothing left: still fine
}

TEST(TypeChoices, BrokenFileIsSetAsideAndNothingIsRemembered) {
  const std::string valid = type_choices_json({make_type_choice("Spot", 20, kExtended)});
  // One bad entry condemns the whole file. In the last text every key is present, but
  // channel_count is the text "20" where a number or null belongs.
  const std::string broken[] = {
      "{\"version\": 1, \"choices\": [",    // cut short
      "[]",                                 // no object
      "{\"version\": 2, \"choices\": []}",  // a format this build does not know
      "{\"version\": 1, \"choices\": [{\"type_name\": \"Spot\"}]}",  // a choice without its type
      "{\"version\": 1, \"choices\": [{\"type_name\": \"Spot\", \"channel_count\": \"20\", "
      "\"LongName\": \"\", \"Mode\": \"\", \"Manufacturer\": \"\", \"DMXFootprint\": \"\", "
      "\"No\": 1}]}",
  };
  for (const std::string& bytes : broken) {
    SCOPED_TRACE(bytes);
    TempDir dir;
    const fs::path file = dir.file(kTypeChoicesFileName);
    std::ofstream(file, std::ios::binary) << bytes;
    const LoadedTypeChoices loaded = load_type_choices(file);
    EXPECT_TRUE(loaded.choices.empty());
    // Only the beginning is compared, since the notice goes on to name the set-aside file, whose
    // name has a varying end.
    EXPECT_THAT(
        loaded.notice,
        ::testing::StartsWith("記憶した対応のファイルが壊れていたため、記憶を使わずに進めます。"
                              "元のファイルは "));
    EXPECT_FALSE(fs::exists(file));
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      // A lock file may remain next to the choices file. It is left out, so the count below covers
      // just the set-aside copy.
      if (entry.path().extension() != ".lock") kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_THAT(kept[0].filename().string(), ::testing::StartsWith("type_choices.json.broken-"));
    EXPECT_EQ(read_bytes(kept[0]), bytes);  // nothing the user had is lost
    // The next answer starts a fresh file.
    EXPECT_EQ(remember_type_choice(file, make_type_choice("Spot", 20, kExtended)), "");
    EXPECT_EQ(read_bytes(file), valid);
  }
}

TEST(TypeChoices, ATypeListedTwiceInTheFileIsOneAnswerThatANewAnswerReplaces) {
  TempDir dir;
  const fs::path file = dir.file(kTypeChoicesFileName);
  // Written directly because remember_type_choice replaces an entry with the same question and so
  // would not produce this doubled file.
  std::ofstream(file, std::ios::binary) << type_choices_json(
      {make_type_choice("Spot", 20, kStandard), make_type_choice("Wash", 12, kWash),
       make_type_choice("Spot", 20, kExtended)});
  const std::vector<FixtureTypeEntry> listed = {kStandard, kExtended, kWash};
  // The last of the two counts, where the first stood.
  EXPECT_THAT(load_type_choices(file).choices,
              ::testing::ElementsAre(make_type_choice("Spot", 20, kExtended),
                                     make_type_choice("Wash", 12, kWash)));

  // Replacing just the first of the two Spot entries on disk would leave the later Extended to win
  // on the next load. Reading the file again shows that no such entry is left.
  remember_type_choice(file, make_type_choice("Spot", 20, kStandard));
  const std::vector<TypeChoice> after = load_type_choices(file).choices;
  EXPECT_THAT(after, ::testing::ElementsAre(make_type_choice("Spot", 20, kStandard),
                                            make_type_choice("Wash", 12, kWash)));
  EXPECT_EQ(find_remembered(after, "Spot", 20, listed)->No, kStandard.No);  // the answer sticks
}

// Two instances (or two threads) answering at once: each answer of each is in the file once,
// the ones both gave included, and no write failed.
TEST(TypeChoices, AnswersGivenAtOnceAreAllKept) {
  // Each writer gives 60 answers under its own name and 20 under shared names, so the file must
  // end with 2 * 60 + 20 = 140 entries.
  constexpr int kOwn = 60;
  constexpr int kShared = 20;
  const auto answer_all = [](const fs::path& file, const std::string& who) {
    for (int i = 0; i < kOwn + kShared; ++i) {
      const std::string name =
          i < kOwn ? who + " " + std::to_string(i) : "both " + std::to_string(i);
      // The count and the type depend on i alone, so both writers give the same answer for "both
      // 60" and it does not matter who comes last.
      remember_type_choice(file, make_type_choice(name, i, i % 2 ? kStandard : kWash));
    }
  };
  std::vector<std::string> ways = {"threads"};
#ifndef _WIN32
  ways.push_back("processes");
#endif
  for (const std::string& way : ways) {
    SCOPED_TRACE(way);
    TempDir dir;
    const fs::path file = dir.file(kTypeChoicesFileName);
    int failures = 0;
    if (way == "threads") {
      std::atomic<int> failed{0};
      // Holds the first thread back until the second exists. Otherwise one could be finished
      // before the other begins, and the writes would not overlap.
      std::atomic<bool> go{false};
      std::vector<std::thread> threads;
      for (const char* who : {"A", "B"}) {
        // who is copied because the loop variable changes while the thread runs. The rest is
        // captured by reference and outlives the threads, which are joined in this block.
        threads.emplace_back([&, who] {
          while (!go) std::this_thread::yield();
          // An exception that leaves a thread's function ends the whole program, so it is counted
          // here instead.
          try {
            answer_all(file, who);
          } catch (const std::exception&) {
            ++failed;
          }
        });
      }
      go = true;
      for (auto& t : threads) t.join();
      failures = failed;
    }
#ifndef _WIN32
    if (way == "processes") {
      // The pipe is the starting gate for the processes. A read on it returns once every write end
      // is closed, which is why each child closes its own copy before it reads.
      int start[2];
      ASSERT_EQ(::pipe(start), 0);
      std::vector<pid_t> children;
      for (const char* who : {"A", "B"}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child must not go on into the rest of the test. It leaves through _exit, which runs
        // no destructors, so its copy of dir does not delete the folder the others still use.
        if (pid == 0) {
          ::close(start[1]);
          char byte;
          (void)!::read(start[0], &byte, 1);  // both start when the pipe closes
          int code = 0;
          try {
            answer_all(file, who);
          } catch (const std::exception&) {
            code = 1;
          }
          ::_exit(code);
        }
        children.push_back(pid);
      }
      ::close(start[0]);
      ::close(start[1]);
      for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child ended by a signal has no exit code, so it is counted as a failure separately.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
      }
    }
#endif
    EXPECT_EQ(failures, 0);
    const std::vector<TypeChoice> kept = load_type_choices(file).choices;
    std::set<std::string> names;
    for (const TypeChoice& c : kept) names.insert(c.type_name);
    EXPECT_EQ(names.size(), kept.size());                     // none doubled
    EXPECT_EQ(kept.size(), std::size_t{2 * kOwn + kShared});  // none lost
  }
}

#ifndef _WIN32
// Something at the path that is no regular file of ours: a FIFO would block the match step on
// opening, a link to a device would read forever. Both are set aside like a broken file.
TEST(TypeChoices, NoRegularFileAtThePathIsSetAsideWithoutBeingRead) {
  const std::string kinds[] = {"fifo", "device"};
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    TempDir dir;
    const fs::path file = dir.file(kTypeChoicesFileName);
    if (kind == "fifo") {
      // Nothing ever opens this FIFO for writing, so an ordinary open for reading would wait
      // without end. That the load returns at all is part of the check.
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", file);
    }
    const LoadedTypeChoices loaded = load_type_choices(file);
    EXPECT_TRUE(loaded.choices.empty());
    EXPECT_THAT(loaded.notice, ::testing::HasSubstr("壊れていたため"));
    // symlink_status looks at the link itself. Following it would ask about /dev/zero, which
    // exists whether or not the link was moved.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
  }
}
#endif

}  // namespace
}  // namespace plexaro::settings
