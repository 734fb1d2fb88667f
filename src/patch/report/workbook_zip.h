// The zip package of a workbook: each entry deflated in pieces that can be made side by side and
// joined in order, and the zip file around the entries.
//
// A piece is a raw deflate stream of its own bytes that stays open (it ends on a sync flush) but
// for the entry's last piece, which closes it. Pieces of one entry join into one deflate stream
// that any inflater reads straight through; their checksums combine into the entry's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plexaro::patch::zip {

// A piece holds less than 2 GiB: an add past kMaxPieceBytes throws std::logic_error. Callers
// start a new piece at kPieceBytes, which leaves room for what a last add brings.
inline constexpr std::uint64_t kPieceBytes = std::uint64_t{1} << 30;
inline constexpr std::uint64_t kMaxPieceBytes = 0x7FFFFFFFu;

class Piece {
 public:
  Piece();
  ~Piece();
  Piece(Piece&&) noexcept;
  Piece& operator=(Piece&&) noexcept;
  Piece(const Piece&) = delete;
  Piece& operator=(const Piece&) = delete;

  void add(std::string_view bytes);
  // No bytes may be added afterwards. `last` closes the entry's deflate stream.
  void finish(bool last);

  const std::string& deflated() const { return deflated_; }
  std::uint32_t crc() const { return crc_; }
  std::uint64_t size() const { return size_; }

 private:
  void run(int flush, std::string_view bytes);

  struct Stream;
  std::unique_ptr<Stream> stream_;
  std::string deflated_;
  std::uint32_t crc_ = 0;
  std::uint64_t size_ = 0;
};

struct Entry {
  std::string name;           // the part's name in the package, ASCII
  std::vector<Piece> pieces;  // finished, the last with `last`
};

// The bytes of a zip file holding the entries in their order. Throws std::runtime_error where
// an entry or the whole file passes what a zip file without its 64-bit extension holds (4 GiB).
std::string zip_file(const std::vector<Entry>& entries);

}  // namespace plexaro::patch::zip
