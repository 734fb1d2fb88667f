// A workbook that Excel saved with a password is an OLE compound file holding the encrypted
// package: it gets its own advice, not the one for a legacy .xls. The compound files are built
// here, as small as the format allows.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "addresslist/address_list.h"
#include "support/temp_dir.h"

namespace plexaro::addresslist {
namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;

void put_u16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}
void put_u32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Entry {
  std::u16string name;
  std::uint8_t type;  // 1 storage, 2 stream, 5 root
};

// Header, one allocation-table sector (sector 0), then the directory from sector 1 on, four
// entries per 512-byte sector, chained as `chain` says (chain[i]: the sector after sector i+1).
std::string compound_file(const std::vector<Entry>& entries, std::vector<std::uint32_t> chain = {},
                          std::uint32_t first_directory = 1) {
  const std::size_t directory_sectors = (entries.size() + 3) / 4;
  if (chain.empty()) {
    for (std::size_t i = 1; i < directory_sectors; ++i)
      chain.push_back(static_cast<std::uint32_t>(i + 1));
    chain.push_back(kEnd);
  }
  std::string file(512 * (2 + directory_sectors), '\0');
  const std::string signature = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  file.replace(0, 8, signature);
  put_u16(file, 0x18, 0x3E);
  put_u16(file, 0x1A, 3);
  put_u16(file, 0x1C, 0xFFFE);
  put_u16(file, 0x1E, 9);
  put_u16(file, 0x20, 6);
  put_u32(file, 0x2C, 1);
  put_u32(file, 0x30, first_directory);
  put_u32(file, 0x38, 4096);
  put_u32(file, 0x3C, kEnd);
  put_u32(file, 0x44, kEnd);
  put_u32(file, 0x4C, 0);
  for (std::size_t i = 1; i < 109; ++i) put_u32(file, 0x4C + 4 * i, kFree);
  const std::size_t fat = 512;
  for (std::size_t i = 0; i < 128; ++i) put_u32(file, fat + 4 * i, kFree);
  put_u32(file, fat, kFatSector);
  for (std::size_t i = 0; i < chain.size(); ++i) put_u32(file, fat + 4 * (i + 1), chain[i]);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::size_t at = 1024 + 128 * i;
    const std::u16string& name = entries[i].name;
    for (std::size_t c = 0; c < name.size(); ++c) put_u16(file, at + 2 * c, name[c]);
    put_u16(file, at + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    file[at + 0x42] = static_cast<char>(entries[i].type);
    put_u32(file, at + 0x44, kFree);
    put_u32(file, at + 0x48, kFree);
    put_u32(file, at + 0x4C, kFree);
  }
  return file;
}

TEST(EncryptedWorkbook, GetsItsOwnMessageAndALegacyWorkbookKeepsItsOwn) {
  const std::string encrypted =
      "パスワードで保護されたブックは読めません。Excelで保護を外して保存し直してください。";
  const std::string legacy_prefix = "旧形式の.xlsファイルには対応していません。";
  const Entry root{u"Root Entry", 5};
  const struct {
    const char* what;
    std::string bytes;
    bool is_encrypted;
  } cases[] = {
      {"as Excel writes it",
       compound_file({root,
                      {u"\x06"
                       u"DataSpaces",
                       1},
                      {u"EncryptionInfo", 2},
                      {u"EncryptedPackage", 2}}),
       true},
      {"package in the second directory sector",
       compound_file({root,
                      {u"\x05SummaryInformation", 2},
                      {u"Workbook", 2},
                      {u"x", 2},
                      {u"EncryptionInfo", 2},
                      {u"EncryptedPackage", 2}}),
       true},
      {"legacy workbook", compound_file({root, {u"Workbook", 2}, {u"\x05SummaryInformation", 2}}),
       false},
      {"a storage of that name is no package", compound_file({root, {u"EncryptedPackage", 1}}),
       false},
      // Hostile directories: a chain that loops, a sector past the end of the file.
      {"looping directory chain",
       compound_file({root, {u"Workbook", 2}, {u"a", 2}, {u"b", 2}, {u"c", 2}}, {2, 1}), false},
      {"directory past the end", compound_file({root, {u"EncryptedPackage", 2}}, {}, 4000), false},
      {"header only", compound_file({}).substr(0, 512), false},
  };
  test_support::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("book.xlsx");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    try {
      read_address_list_tamsa(path);
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      if (c.is_encrypted) {
        EXPECT_EQ(e.what(), encrypted);
      } else {
        EXPECT_EQ(std::string(e.what()).rfind(legacy_prefix, 0), 0u) << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace plexaro::addresslist
