/*
 * Runs a simulated console and talks to it over Telnet as a client would. The string helpers build
 * up a patch document from the inside out, write_patch puts it where the simulator looks for
 * imports, and a logged-in client sends the Import command. The tests compare the text of the
 * reply with the patch and the import count read directly from the simulator, because an answer
 * and its effect can differ. A file has to be in place before the command that names it is sent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "raw_client.h"
#include "support/console_sim.h"
#include "support/temp_dir.h"

namespace plexaro::console_sim_test {
namespace {

using test_support::ConsoleSim;
using test_support::PatchedFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The two blocks go in verbatim, so passing an empty string leaves that element out altogether;
// the refusal cases depend on this. The attributes and names are not escaped here either, so a
// caller writes an ampersand as &amp; itself.
std::string fixture_xml(const std::string& attributes, const std::string& type_block,
                        const std::string& patch_block, int channels) {
  std::string out =
      "\t\t<Fixture " + attributes + ">\n" + type_block +
      "\t\t\t<SubFixture index=\"0\" react_to_grandmaster=\"true\" color=\"ffffff\">\n" +
      patch_block +
      "\t\t\t\t<AbsolutePosition>\n\t\t\t\t\t<Location x=\"0\" y=\"0\" z=\"0\" />\n"
      "\t\t\t\t</AbsolutePosition>\n";
  // The number of Channel elements is what the simulator reports as the last value of a
  // PatchedFixture: 16, 16 and 2 for the good patch.
  for (int c = 0; c < channels; ++c)
    out += "\t\t\t\t\t<Channel index=\"" + std::to_string(c) + "\" />\n";
  return out + "\t\t\t</SubFixture>\n\t\t</Fixture>\n";
}

// The name and the number are separate arguments, although the names used here also begin with the
// number, as in "3 Zeta Spot Standard" with "3".
std::string type_block(const std::string& name, const std::string& no) {
  return "\t\t\t<FixtureType name=\"" + name + "\">\n\t\t\t\t<No>" + no +
         "</No>\n\t\t\t</FixtureType>\n";
}

// The address is one absolute number over all universes, 512 to each. 515 is universe 2, address
// 3, since 515 - 512 = 3, and the console lists it as 2.003. It is passed as text, so a case can
// also give a negative one.
std::string patch_block(const std::string& address) {
  return "\t\t\t\t<Patch>\n\t\t\t\t\t<Address>" + address + "</Address>\n\t\t\t\t</Patch>\n";
}

std::string document(const std::string& layers) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<MA xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xmlns=\"http://schemas.malighting.de/grandma2/xml/MA\""
         " major_vers=\"3\" minor_vers=\"9\" stream_vers=\"61\">\n"
         "\t<Info datetime=\"2026-08-01T00:00:00\" showfile=\"newshow\" />\n"
         "\t<Layers index=\"1\">\n" +
         layers + "\t</Layers>\n</MA>\n";
}

std::string layer(int index, const std::string& name, const std::string& fixtures) {
  return "\t<Layer index=\"" + std::to_string(index) + "\" name=\"" + name + "\">\n" + fixtures +
         "\t</Layer>\n";
}

// Two layers, three fixtures; the second name carries an entity.
const std::string good_patch = document(
    layer(0, "Zeta_Spot",
          fixture_xml(R"(index="0" name="Zeta Spot 1" fixture_id="101")",
                      type_block("3 Zeta Spot Standard", "3"), patch_block("1"), 16) +
              fixture_xml(R"(index="1" name="Zeta Spot &amp; 2" fixture_id="102")",
                          type_block("3 Zeta Spot Standard", "3"), patch_block("17"), 16)) +
    layer(1, "Mini_Par",
          fixture_xml(R"(index="0" name="Mini Par 1" fixture_id="201")",
                      type_block("8 Mini Par Dim&amp;Strobe", "8"), patch_block("515"), 2)));

// The stream is a temporary that is destroyed at the end of the statement, so the file is flushed
// and closed before the next command can make the simulator read it. Binary mode keeps the line
// ends as they are written on each platform, and opening truncates an earlier file of the same
// name.
void write_patch(const ConsoleSim& sim, const std::string& text) {
  std::ofstream(sim.importexport_dir() / "generated_patch.xml", std::ios::binary) << text;
}

// The command gives the name without its extension; it has to stay in step with the
// generated_patch.xml of write_patch.
const std::string import_command = "Import \"generated_patch\" At Layers";

TEST(ConsoleSimImport, PatchesEveryFixtureOfTheFileAndCountsInstances) {
  ConsoleSim sim;
  write_patch(sim, good_patch);
  auto client = logged_in(sim.port());
  // The simulator does not insist on these two steps: the other tests import straight after the
  // login and get the same success text.
  client->command("CD EditSetup");
  client->command("SelectDrive 1");
  EXPECT_THAT(client->command(import_command), HasSubstr("Import: 3 fixtures patched in 2 layers"));
  // Names and types come back with their entities decoded, so &amp; in the file is a plain & here,
  // while addresses stay absolute, 17 and 515.
  EXPECT_THAT(
      sim.patched_fixtures(),
      ElementsAre(
          PatchedFixture{0, "Zeta_Spot", 0, 101, "Zeta Spot 1", 3, "3 Zeta Spot Standard", 1, 16},
          PatchedFixture{0, "Zeta_Spot", 1, 102, "Zeta Spot & 2", 3, "3 Zeta Spot Standard", 17,
                         16},
          PatchedFixture{1, "Mini_Par", 0, 201, "Mini Par 1", 8, "8 Mini Par Dim&Strobe", 515, 2}));
  EXPECT_EQ(sim.successful_imports(), 1);

  client->command("CD Root");
  const auto lines = lines_of(client->command("List FixtureType"));
  // The caller's prefix ends in a blank, so that type 3 does not also match a number such as 30.
  // If no line matches, the empty vector makes the comparison fail with a readable message.
  const auto line_of = [&](const std::string& start) {
    for (const auto& l : lines) {
      // Only runs of two or more blanks separate columns, which is why "3 3" and "Zeta Spot" each
      // stay in one piece.
      if (l.starts_with(start)) return columns_of(l);
    }
    return std::vector<std::string>{};
  };
  // Used counts the patched fixtures of the type.
  EXPECT_THAT(line_of("FixtureType  3 "),
              ElementsAre("FixtureType", "3 3", "Zeta Spot", "ZSpot", "Zeta Lighting", "ZTL", "16",
                          "1", "Standard", "2", "[automatic]", "(7)"));

  // The patch as the console lists it: FixId, the type as "<No> <LongName> <Mode>", the
  // address as universe.address.
  EXPECT_THAT(
      lines_of(client->command("List Fixture")),
      ElementsAre("Executing : List Fixture",
                  "\x1b[32m            Name           FixId  ChaId  FixtureType            Patch  "
                  "NoParameters  PosX  PosY  PosZ  RotX  RotY  RotZ  Info  RDMID  \x1b[0m",
                  "Fixture 101 Zeta Spot 1    101           3 Zeta Spot Standard   1.001  No    "
                  "        0.00  0.00  0.00  0.00  0.00  0.00               (1)",
                  "Fixture 102 Zeta Spot & 2  102           3 Zeta Spot Standard   1.017  No    "
                  "        0.00  0.00  0.00  0.00  0.00  0.00               (1)",
                  "Fixture 201 Mini Par 1     201           8 Mini Par Dim&Strobe  2.003  No    "
                  "        0.00  0.00  0.00  0.00  0.00  0.00               (1)",
                  "", " [Fixture]>\x1b[K"));
}

TEST(ConsoleSimImport, ListsNothingBeforeAnImportAndHoldsAPatchGivenAtTheStart) {
  {
    // The inner block ends the first simulator and its client before the second one starts.
    ConsoleSim sim;
    auto client = logged_in(sim.port());
    EXPECT_THAT(client->command("List Fixture"),
                HasSubstr("\n\rWARNING, NO OBJECTS FOUND FOR LIST\n\r"));
  }
  const test_support::TempDir dir("plexaro-sim-start-patch");
  // The file must be complete before the simulator starts with it as an argument. The directory is
  // declared before the simulator, so it is also destroyed after it.
  std::ofstream(dir.path() / "held.xml", std::ios::binary) << good_patch;
  auto options = ConsoleSim::Options{};
  options.extra_args = {"--patch", dir.file("held.xml")};
  ConsoleSim sim(options);
  EXPECT_EQ(sim.patched_fixtures().size(), 3u);
  // A patch held from the start is listed like an imported one but does not count as an import.
  EXPECT_EQ(sim.successful_imports(), 0);
  auto client = logged_in(sim.port());
  EXPECT_THAT(client->command("List Fixture"), HasSubstr("\n\rFixture 201 Mini Par 1     201 "));
}

// The console answers as if it had imported, but its patch stays as it was.
TEST(ConsoleSimImport, PatchesNothingFaultAnswersLikeAnImport) {
  ConsoleSim sim(ConsoleSim::Options{}.with_faults({"import-patches-nothing"}));
  write_patch(sim, good_patch);
  auto client = logged_in(sim.port());
  EXPECT_THAT(client->command(import_command), HasSubstr("Import: 3 fixtures patched in 2 layers"));
  EXPECT_TRUE(sim.patched_fixtures().empty());
  EXPECT_THAT(client->command("List Fixture"), HasSubstr("WARNING, NO OBJECTS FOUND FOR LIST"));
}

// One good import comes first, then each case has to fail with its own reason and leave that first
// patch untouched. Most fixture cases spoil a single part of an otherwise acceptable fixture, so
// the reason can only come from that part.
TEST(ConsoleSimImport, RefusesABadFileWholeAndKeepsThePreviousPatch) {
  const std::string ok_type = type_block("3 Zeta Spot Standard", "3");
  const std::string ok_patch = patch_block("1");
  const std::string ok_attrs = R"(index="0" name="A" fixture_id="1")";
  const auto one_fixture = [](const std::string& fixture) {
    return document(layer(0, "L", fixture));
  };
  // The reason is matched as a substring of the reply. In the universe 0 case the address is (0 -
  // 1) * 512 + 1 = -511, and the last case pairs the good file with a bad name, so the name alone
  // causes the refusal.
  const struct {
    const char* what;
    std::string file;  // empty: no file at all
    std::string command;
    std::string reason;
  } cases[] = {
      {"missing file", "", import_command, "file not found"},
      {"malformed XML", "<MA><Layers><Layer>", import_command, "malformed XML"},
      {"not a console file", "<Patch />", import_command, "not <MA>"},
      {"no FixtureType", one_fixture(fixture_xml(ok_attrs, "", ok_patch, 1)), import_command,
       "has no <FixtureType>"},
      {"no No",
       one_fixture(fixture_xml(ok_attrs, "\t\t\t<FixtureType name=\"x\" />\n", ok_patch, 1)),
       import_command, "has no <No>"},
      {"no Address", one_fixture(fixture_xml(ok_attrs, ok_type, "", 1)), import_command,
       "has no <Patch><Address>"},
      {"no fixture_id", one_fixture(fixture_xml(R"(index="0" name="A")", ok_type, ok_patch, 1)),
       import_command, "has no fixture_id"},
      {"unknown type", one_fixture(fixture_xml(ok_attrs, type_block("999 X", "999"), ok_patch, 1)),
       import_command, "fixture type 999 does not exist"},
      {"universe 0", one_fixture(fixture_xml(ok_attrs, ok_type, patch_block("-511"), 1)),
       import_command, "out of range"},
      {"path in the name", good_patch, "Import \"../importexport/generated_patch\" At Layers",
       "invalid file name"},
  };

  ConsoleSim sim;
  write_patch(sim, good_patch);
  auto client = logged_in(sim.port());
  // This is an assertion because the comparison after the loop would prove nothing if there were
  // no earlier patch to keep.
  ASSERT_THAT(client->command(import_command), HasSubstr("3 fixtures patched"));
  const auto before = sim.patched_fixtures();
  for (const auto& c : cases) {
    // Removing the previous case's file gives the "missing file" case its meaning; remove only
    // returns false where there is nothing to delete.
    std::filesystem::remove(sim.importexport_dir() / "generated_patch.xml");
    if (!c.file.empty()) write_patch(sim, c.file);
    const std::string reply = client->command(c.command);
    EXPECT_THAT(reply, HasSubstr("IMPORT FAILED")) << c.what;
    EXPECT_THAT(reply, HasSubstr(c.reason)) << c.what;
    // A success reply contains "patched", so this catches an answer that reports a failure and a
    // success together.
    EXPECT_THAT(reply, Not(HasSubstr("patched"))) << c.what;
  }
  EXPECT_EQ(sim.patched_fixtures(), before);
  // The one success is the import before the loop; refused imports do not raise the count.
  EXPECT_EQ(sim.successful_imports(), 1);
}

// The file is the same one that imports elsewhere in these tests, so the refusal comes from the
// fault and not from the content.
TEST(ConsoleSimImport, ImportErrorFaultRefusesAGoodFile) {
  ConsoleSim sim(ConsoleSim::Options{}.with_faults({"import-error"}));
  write_patch(sim, good_patch);
  auto client = logged_in(sim.port());
  EXPECT_THAT(client->command(import_command), HasSubstr("Error #36: IMPORT FAILED"));
  EXPECT_TRUE(sim.patched_fixtures().empty());
}

}  // namespace
}  // namespace plexaro::console_sim_test
