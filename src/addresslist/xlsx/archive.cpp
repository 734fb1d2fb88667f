// The workbook's zip container: opening with clear errors, and inflating parts under size guards.
#include <zip.h>

#include <cstring>
#include <string>
#include <utility>

#include "addresslist/xlsx/internal.h"

namespace plexaro::addresslist::xlsx::detail {

namespace {

constexpr unsigned char kOle2Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

constexpr const char* kEncryptedWorkbookMessage =
    "パスワードで保護されたブックは読めません。Excelで保護を外して保存し直してください。";

// Used both when the signature doesn't fit and when libzip refuses the file. It throws, so the
// caller must release the source first.
[[noreturn]] void not_xlsx(const std::string& path) {
  throw WorkbookError("Excelファイルを開けません: " + path + " (xlsx形式ではありません)");
}

// Releases the libzip error on every way out of open, including the throws. Copying is disabled
// because two copies would release the same error twice.
struct ErrorGuard {
  zip_error_t error;
  ErrorGuard() { zip_error_init(&error); }
  ~ErrorGuard() { zip_error_fini(&error); }
  ErrorGuard(const ErrorGuard&) = delete;
  ErrorGuard& operator=(const ErrorGuard&) = delete;
};

}  // namespace

// Until zip_open_from_source succeeds, the source belongs to this function, and each failing path
// has to free it before throwing. After that the archive owns it, and freeing it here would be a
// double free.
Archive Archive::open(const std::string& path) {
  if (!file_exists(path)) {
    throw WorkbookError("Excelファイルが見つかりません: " + path);
  }
  ErrorGuard guard;
  zip_source_t* source = open_file_source(path, &guard.error);
  if (source == nullptr) {
    throw WorkbookError("Excelファイルを開けません: " + path +
                        " (ファイルを読めません: " + zip_error_strerror(&guard.error) + ")");
  }
  // Peek at the signature first: a legacy workbook deserves its own advice. The source stays
  // open for zip_open_from_source, which then takes it as it is instead of opening the file again.
  unsigned char head[8] = {};
  // Staying at -1 lets a failed open and a failed read share one error branch.
  zip_int64_t got = -1;
  const bool opened = zip_source_open(source) == 0;
  if (opened) got = zip_source_read(source, head, sizeof head);
  if (got < 0) {
    // Copied into a string first, since the error text belongs to the source that is freed below.
    const std::string why = zip_error_strerror(zip_source_error(source));
    if (opened) zip_source_close(source);
    zip_source_free(source);
    throw WorkbookError("Excelファイルを開けません: " + path + " (ファイルを読めません: " + why +
                        ")");
  }
  if (got == static_cast<zip_int64_t>(sizeof head) &&
      std::memcmp(head, kOle2Signature, sizeof head) == 0) {
    // The probe reads from the open source, so it has to run before the close and free; its answer
    // is kept to choose the message afterwards.
    const bool encrypted = holds_encrypted_package(source);
    zip_source_close(source);
    zip_source_free(source);
    if (encrypted) throw WorkbookError(kEncryptedWorkbookMessage);
    throw WorkbookError(
        "旧形式の.xlsファイルには対応していません。xlsx形式で保存し直してください: " + path);
  }
  // A file too short to fill head leaves zeros there. Only the first two bytes are compared, and
  // libzip judges the rest.
  if (got < 4 || head[0] != 'P' || head[1] != 'K') {
    zip_source_close(source);
    zip_source_free(source);
    not_xlsx(path);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &guard.error);
  zip_source_close(source);  // the archive holds its own opening, if it took the source
  if (archive == nullptr) {
    // A failed zip_open_from_source leaves ownership of the source with the caller.
    zip_source_free(source);
    not_xlsx(path);
  }
  return Archive(path, archive);
}

// The source object is left with a null handle, which its destructor skips.
Archive::Archive(Archive&& other) noexcept
    : path_(std::move(other.path_)), zip_(std::exchange(other.zip_, nullptr)) {}

Archive& Archive::operator=(Archive&& other) noexcept {
  // Without this test a self-assignment would discard the very handle it is meant to keep.
  if (this != &other) {
    if (zip_ != nullptr) zip_discard(zip_);
    path_ = std::move(other.path_);
    zip_ = std::exchange(other.zip_, nullptr);
  }
  return *this;
}

Archive::~Archive() {
  if (zip_ != nullptr) zip_discard(zip_);
}

// Returns the name as stored in the archive, or an empty string if there is none. open_part
// matches exactly, so a name whose case may differ has to go through here first.
std::string Archive::find(const std::string& part) const {
  // The exact spelling goes first, so that it wins when two entries differ only in case.
  zip_int64_t index = zip_name_locate(zip_, part.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) index = zip_name_locate(zip_, part.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW);
  if (index < 0) return {};
  const char* stored = zip_get_name(zip_, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
  return stored != nullptr ? std::string(stored) : std::string();
}

void Archive::fail(const std::string& part, const std::string& why) const {
  throw WorkbookError("Excelファイルを読めません: " + path_ + " (" + part + ": " + why + ")");
}

// Checks the declared sizes before any inflating starts. The stream keeps a pointer to this
// Archive, which must therefore stay alive and in place while the stream is in use.
PartStream Archive::open_part(const std::string& part) const {
  const zip_int64_t index = zip_name_locate(zip_, part.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) fail(part, "部品がありません");
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0 || (stat.valid & ZIP_STAT_COMP_SIZE) == 0) {
    fail(part, "部品の情報を読めません");
  }
  if (stat.size > kMaxPartBytes) fail(part, "展開後のサイズが大きすぎます");
  // Small parts may compress to any ratio. The + 1 avoids dividing by zero, and the division
  // rounds down: 1000 bytes from 9 count as a ratio of 100.
  if (stat.size > kRatioCheckFrom && stat.size / (stat.comp_size + 1) > kMaxRatio) {
    fail(part, "圧縮率が異常です (zip爆弾の疑い)");
  }
  zip_file_t* file = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) {
    fail(part, std::string("展開できません: ") + zip_error_strerror(zip_get_error(zip_)));
  }
  return PartStream(*this, part, file, stat.size, stat.comp_size);
}

// Unlike open_part this doesn't throw: a missing part or an unknown size gives 0, the same as an
// empty part. The value is only what the archive declares.
std::uint64_t Archive::declared_size(const std::string& part) const {
  const zip_int64_t index = zip_name_locate(zip_, part.c_str(), ZIP_FL_ENC_RAW);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (index < 0 || zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      (stat.valid & ZIP_STAT_SIZE) == 0) {
    return 0;
  }
  return stat.size;
}

PartStream::PartStream(const Archive& archive, std::string part, zip_file* file,
                       std::uint64_t declared, std::uint64_t compressed)
    : archive_(&archive),
      part_(std::move(part)),
      file_(file),
      declared_(declared),
      compressed_(compressed) {}

// The byte count moves along, so the limits in read go on counting from where the old stream
// stopped.
PartStream::PartStream(PartStream&& other) noexcept
    : archive_(other.archive_),
      part_(std::move(other.part_)),
      file_(std::exchange(other.file_, nullptr)),
      declared_(other.declared_),
      compressed_(other.compressed_),
      total_(other.total_) {}

PartStream::~PartStream() {
  if (file_ != nullptr) zip_fclose(file_);
}

// Returns the bytes read, possibly fewer than n, and 0 at the end of the part. The limits apply to
// the running total, not to one call, and are tested after out has been filled.
std::size_t PartStream::read(char* out, std::size_t n) {
  const zip_int64_t got = zip_fread(file_, out, n);
  if (got < 0) {
    archive_->fail(part_,
                   std::string("展開できません: ") + zip_error_strerror(zip_file_get_error(file_)));
  }
  total_ += static_cast<std::uint64_t>(got);
  // The declared sizes passed their checks in open_part; these catch a part whose sizes lie.
  if (total_ > declared_) archive_->fail(part_, "展開後のサイズが宣言と一致しません");
  if (total_ > kMaxPartBytes) archive_->fail(part_, "展開後のサイズが大きすぎます");
  if (total_ > kRatioCheckFrom && total_ / (compressed_ + 1) > kMaxRatio) {
    archive_->fail(part_, "圧縮率が異常です (zip爆弾の疑い)");
  }
  return static_cast<std::size_t>(got);
}

}  // namespace plexaro::addresslist::xlsx::detail
