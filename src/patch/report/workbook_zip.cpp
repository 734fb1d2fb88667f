/*
 * Deflates byte runs into pieces that can be joined, and lays finished entries out as a zip file
 * in memory. A piece takes bytes through add, which updates checksum and length before
 * compressing, and is then closed by finish; zip_file reads only the results. Pieces share no
 * state, so different threads can fill different ones, but a single piece belongs to one thread at
 * a time. Sizes are summed before anything is written, because the headers in front of the data
 * already state them.
 */
#include "patch/report/workbook_zip.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include "platform/platform.h"

namespace plexaro::patch::zip {

// Lives on the heap because zlib's state points back at its z_stream: moving a Piece moves only
// the pointer, and the address stays valid.
struct Piece::Stream {
  z_stream z{};
};

// The negative window bits ask for raw deflate without zlib's own header and trailer, as zip
// entries need.
Piece::Piece() : stream_(std::make_unique<Stream>()) {
  // The fastest level: a workbook is saved far more often than its size matters, and sheet
  // XML (the same few tags around short values) deflates well at any level.
  if (deflateInit2(&stream_->z, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("zlib: deflateInit2 failed");
  }
  crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
}

// A moved-from piece holds no stream and has nothing to end.
Piece::~Piece() {
  if (stream_) deflateEnd(&stream_->z);
}

Piece::Piece(Piece&&) noexcept = default;
Piece& Piece::operator=(Piece&& other) noexcept {
  if (this != &other) {
    // The unique_ptr frees only the struct, so zlib's own memory must be released before the
    // pointer is replaced.
    if (stream_) deflateEnd(&stream_->z);
    stream_ = std::move(other.stream_);
    deflated_ = std::move(other.deflated_);
    crc_ = other.crc_;
    size_ = other.size_;
  }
  return *this;
}

void Piece::run(int flush, std::string_view bytes) {
  z_stream& z = stream_->z;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  do {
    // The buffer grows by at least 64 KiB a round and is trimmed to what deflate wrote. A
    // completely filled buffer may mean more output is waiting, so the loop then runs again.
    const std::size_t room = std::max<std::size_t>(deflateBound(&z, z.avail_in), 64 * 1024);
    const std::size_t at = deflated_.size();
    deflated_.resize(at + room);
    z.next_out = reinterpret_cast<Bytef*>(deflated_.data() + at);
    z.avail_out = static_cast<uInt>(room);
    const int result = deflate(&z, flush);
    deflated_.resize(at + room - z.avail_out);
    if (result == Z_STREAM_ERROR) throw std::runtime_error("zlib: deflate failed");
    if (result == Z_STREAM_END) break;
  } while (z.avail_in > 0 || z.avail_out == 0);
}

void Piece::add(std::string_view bytes) {
  if (bytes.empty()) return;
  // Every count below fits zlib's 32 bits, and the piece's length the 32-bit z_off_t in which
  // Windows' zlib combines checksums.
  if (bytes.size() > kMaxPieceBytes - size_)
    throw std::logic_error("zip: a piece of 2 GiB or more");
  crc_ = static_cast<std::uint32_t>(
      crc32(crc_, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  size_ += bytes.size();
  run(Z_NO_FLUSH, bytes);
}

// The sync flush ends on a byte boundary without marking a final block, so the next piece's bytes
// can follow directly.
void Piece::finish(bool last) { run(last ? Z_FINISH : Z_SYNC_FLUSH, {}); }

namespace {

constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}
// Lowest byte first: 0x04034b50 is written as 50 4B 03 04. Higher bits are dropped, which is why
// zip_file checks its limits beforehand.
void put32(std::string& out, std::uint64_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// The local time as MS-DOS keeps it in a zip entry.
std::pair<unsigned, unsigned> dos_time_and_date() {
  const std::tm t =
      platform::local_time(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
  if (t.tm_year < 80) return {0, (1u << 5) | 1u};  // 1980-01-01, the first day it can say
  // Seconds are kept in steps of two: 13:45:30 packs 13, 45 and 15 into 28079.
  const auto time = static_cast<unsigned>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
  const auto date =
      static_cast<unsigned>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
  return {time, date};
}

}  // namespace

std::string zip_file(const std::vector<Entry>& entries) {
  const auto [time, date] = dos_time_and_date();
  struct Placed {
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t deflated = 0;
    std::uint64_t offset = 0;
  };
  std::vector<Placed> placed;
  std::uint64_t total = 0;
  for (const Entry& entry : entries) {
    Placed p;
    bool first = true;
    for (const Piece& piece : entry.pieces) {
      // Combines checksums from the pieces' lengths alone, without reading their bytes again; the
      // order must be that of the data.
      p.crc = first ? piece.crc()
                    : static_cast<std::uint32_t>(
                          crc32_combine(p.crc, piece.crc(), static_cast<z_off_t>(piece.size())));
      first = false;
      p.size += piece.size();
      p.deflated += piece.deflated().size();
    }
    if (p.size > kMax32 || p.deflated > kMax32) {
      throw std::runtime_error("ブックの " + entry.name + " が4 GBを超えるため保存できません");
    }
    // A local header of 30 bytes and a directory record of 46, each followed by the name; the
    // closing record adds 22.
    total += 30 + entry.name.size() + p.deflated + 46 + entry.name.size();
    placed.push_back(p);
  }
  if (total + 22 > kMax32) throw std::runtime_error("ブックが4 GBを超えるため保存できません");

  std::string out;
  out.reserve(static_cast<std::size_t>(total + 22));
  // These 26 bytes are common to both kinds of header: with the signature they make the local 30.
  const auto header = [&](const Entry& entry, const Placed& p) {
    put16(out, 20);  // version needed: deflate
    put16(out, 0);   // flags
    put16(out, 8);   // deflate
    put16(out, time);
    put16(out, date);
    put32(out, p.crc);
    put32(out, p.deflated);
    put32(out, p.size);
    put16(out, static_cast<unsigned>(entry.name.size()));
    put16(out, 0);  // no extra field
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Noted while writing, since the directory at the end points back to each local header.
    placed[i].offset = out.size();
    put32(out, 0x04034b50);
    header(entries[i], placed[i]);
    out += entries[i].name;
    for (const Piece& piece : entries[i].pieces) out += piece.deflated();
  }
  const std::uint64_t directory = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    put32(out, 0x02014b50);
    put16(out, 20);  // made by: MS-DOS, zip 2.0
    header(entries[i], placed[i]);
    put16(out, 0);  // no comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, placed[i].offset);
    out += entries[i].name;
  }
  const std::uint64_t directory_size = out.size() - directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(entries.size()));
  put16(out, static_cast<unsigned>(entries.size()));
  put32(out, directory_size);
  put32(out, directory);
  put16(out, 0);  // no comment
  return out;
}

}  // namespace plexaro::patch::zip
