// Replays every committed fuzz input through its target: the findings kept under
// tests/fixtures/fuzz/<target>/ and the minimised corpus under fuzz/corpus/<target>/. A target's
// own checks throw; any exception, like any sanitizer report in the sanitizer builds, fails the
// input that caused it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Each target has a C-linkage symbol of its own, so that all of them can be linked into this one
// program; the name workbook declares plexaro_fuzz_workbook.
#define PLEXARO_FUZZ_ENTRY(name) \
  extern "C" int plexaro_fuzz_##name(const std::uint8_t* data, std::size_t size);
PLEXARO_FUZZ_ENTRY(fixture_name)
PLEXARO_FUZZ_ENTRY(whole_number)
PLEXARO_FUZZ_ENTRY(list_text)
PLEXARO_FUZZ_ENTRY(workbook)
PLEXARO_FUZZ_ENTRY(sheet_tokenizer)
PLEXARO_FUZZ_ENTRY(listings)
PLEXARO_FUZZ_ENTRY(drive_path)
PLEXARO_FUZZ_ENTRY(console_reply)
PLEXARO_FUZZ_ENTRY(patch_xml)
PLEXARO_FUZZ_ENTRY(config_json)
PLEXARO_FUZZ_ENTRY(type_choices)
PLEXARO_FUZZ_ENTRY(group_command_line)
PLEXARO_FUZZ_ENTRY(console_comparison)

namespace {

namespace fs = std::filesystem;

// The name serves as the input folder, in failure messages and as the suffix of the test's name.
// GoogleTest therefore needs it to be unique and made of letters, digits and underscores.
struct Target {
  const char* name;
  int (*entry)(const std::uint8_t*, std::size_t);
};

// A target declared above is replayed only if it is also listed here; adding one takes both steps
// and at least one input file.
const Target kTargets[] = {
    {"fixture_name", plexaro_fuzz_fixture_name},
    {"whole_number", plexaro_fuzz_whole_number},
    {"list_text", plexaro_fuzz_list_text},
    {"workbook", plexaro_fuzz_workbook},
    {"sheet_tokenizer", plexaro_fuzz_sheet_tokenizer},
    {"listings", plexaro_fuzz_listings},
    {"drive_path", plexaro_fuzz_drive_path},
    {"console_reply", plexaro_fuzz_console_reply},
    {"patch_xml", plexaro_fuzz_patch_xml},
    {"config_json", plexaro_fuzz_config_json},
    {"type_choices", plexaro_fuzz_type_choices},
    {"group_command_line", plexaro_fuzz_group_command_line},
    {"console_comparison", plexaro_fuzz_console_comparison},
};

// Looks only at the files directly in the two folders, in whatever order the file system gives
// them. The result is empty if neither folder exists.
std::vector<fs::path> inputs_of(const std::string& target) {
  const fs::path source = PLEXARO_SOURCE_DIR;
  std::vector<fs::path> files;
  for (const fs::path& folder :
       {source / "tests" / "fixtures" / "fuzz" / target, source / "fuzz" / "corpus" / target}) {
    // A target may have only one of the folders, and directory_iterator would throw on a missing
    // one.
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  return files;
}

class FuzzRegression : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegression, EveryCommittedInputPasses) {
  const Target& target = GetParam();
  const auto files = inputs_of(target.name);
  // An empty folder would make this test pass without replaying anything.
  ASSERT_FALSE(files.empty()) << "no committed inputs for " << target.name;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Catching inside the loop names the file at fault and lets the remaining inputs run, whereas
    // a file that cannot be opened ends the test for this target.
    try {
      target.entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    } catch (const std::exception& e) {
      ADD_FAILURE() << file.string() << ": " << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegression, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           // Makes the tests appear by target name instead of by index, so a
                           // single target can be picked with a filter.
                           return std::string(info.param.name);
                         });

}  // namespace
