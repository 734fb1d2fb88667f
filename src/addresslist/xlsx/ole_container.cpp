// A file with the OLE signature is either a legacy .xls or a workbook that Excel saved with a
// password: then the OOXML package lies encrypted in a stream named EncryptedPackage of the
// compound file. Telling the two apart needs only the compound file's directory, read here
// through the same libzip source as the workbook, with every sector number checked and every
// walk bounded, since the file may be anything.
#include <zip.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx::detail {

namespace {

constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::size_t kHeaderBytes = 512;
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kDirectoryEntryBytes = 128;
constexpr std::uint8_t kStreamObject = 2;
// A real directory is a few sectors long; a chain longer than this is a loop or a hostile file.
constexpr int kMaxChainSteps = 4096;

std::uint32_t u32_at(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t u16_at(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

class CompoundFile {
 public:
  explicit CompoundFile(zip_source_t* source) : source_(source) {}

  bool read_header() {
    if (!read_at(0, header_.data(), header_.size())) return false;
    const std::uint16_t shift = u16_at(&header_[0x1E]);
    if (shift != 9 && shift != 12) return false;
    sector_bytes_ = std::size_t{1} << shift;
    return true;
  }

  // Whether any stream in the directory carries the given name.
  bool has_stream(std::u16string_view wanted) {
    std::vector<unsigned char> sector(sector_bytes_);
    std::uint32_t current = u32_at(&header_[0x30]);
    for (int steps = 0; current <= kMaxRegularSector && steps < kMaxChainSteps; ++steps) {
      if (!read_sector(current, sector.data())) return false;
      for (std::size_t at = 0; at + kDirectoryEntryBytes <= sector_bytes_;
           at += kDirectoryEntryBytes) {
        const unsigned char* entry = &sector[at];
        const std::uint16_t name_bytes = u16_at(&entry[0x40]);
        if (entry[0x42] != kStreamObject || name_bytes < 2 || name_bytes > 64) continue;
        std::u16string name;
        for (std::size_t i = 0; i + 2 < name_bytes; i += 2) {
          name.push_back(static_cast<char16_t>(u16_at(&entry[i])));
        }
        if (name == wanted) return true;
      }
      const auto next = next_sector(current);
      if (!next) return false;
      current = *next;
    }
    return false;
  }

 private:
  bool read_at(std::uint64_t offset, unsigned char* out, std::size_t n) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    if (zip_source_seek(source_, static_cast<zip_int64_t>(offset), SEEK_SET) != 0) return false;
    return zip_source_read(source_, out, n) == static_cast<zip_int64_t>(n);
  }

  bool read_sector(std::uint32_t sector, unsigned char* out) {
    return read_at((static_cast<std::uint64_t>(sector) + 1) * sector_bytes_, out, sector_bytes_);
  }

  std::optional<std::uint32_t> read_u32(std::uint64_t offset) {
    unsigned char bytes[4];
    if (!read_at(offset, bytes, sizeof bytes)) return std::nullopt;
    return u32_at(bytes);
  }

  // The sector that holds the given block of the allocation table, through the header's list
  // and then the chain of further list sectors.
  std::optional<std::uint32_t> fat_sector(std::uint64_t block) {
    if (block < kHeaderDifatEntries) return u32_at(&header_[0x4C + 4 * block]);
    const std::uint64_t per_sector = sector_bytes_ / 4 - 1;
    std::uint64_t rest = block - kHeaderDifatEntries;
    std::uint32_t difat = u32_at(&header_[0x44]);
    for (int steps = 0; steps < kMaxChainSteps; ++steps) {
      if (difat > kMaxRegularSector) return std::nullopt;
      const std::uint64_t base = (static_cast<std::uint64_t>(difat) + 1) * sector_bytes_;
      if (rest < per_sector) return read_u32(base + 4 * rest);
      const auto next = read_u32(base + 4 * per_sector);
      if (!next) return std::nullopt;
      difat = *next;
      rest -= per_sector;
    }
    return std::nullopt;
  }

  std::optional<std::uint32_t> next_sector(std::uint32_t sector) {
    const std::uint64_t per_sector = sector_bytes_ / 4;
    const auto holder = fat_sector(sector / per_sector);
    if (!holder || *holder > kMaxRegularSector) return std::nullopt;
    const auto next = read_u32((static_cast<std::uint64_t>(*holder) + 1) * sector_bytes_ +
                               4 * (sector % per_sector));
    if (!next || (*next > kMaxRegularSector && *next != kEndOfChain)) return std::nullopt;
    return next;
  }

  zip_source_t* source_;
  std::array<unsigned char, kHeaderBytes> header_{};
  std::size_t sector_bytes_ = 512;
};

}  // namespace

bool holds_encrypted_package(zip_source_t* source) {
  if (zip_source_open(source) != 0) return false;
  CompoundFile file(source);
  const bool found = file.read_header() && file.has_stream(u"EncryptedPackage");
  zip_source_close(source);
  return found;
}

}  // namespace plexaro::addresslist::xlsx::detail
