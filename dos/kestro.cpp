// The piece loop and the copy of one piece.
#include "dos/kestro.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "dosrt/dosrt.h"

namespace {

constexpr std::int64_t kDefaultPieceSize = 1200 * 1024;
constexpr std::int64_t kCopyBufferSize = 24576;
constexpr std::int64_t kMaxKb = std::numeric_limits<std::int64_t>::max() / 1024;
constexpr int kScanY = 0x15;
constexpr int kScanN = 0x31;

/// Owns one dosrt handle and closes it at the latest when it goes.
class Handle {
 public:
  explicit Handle(int fd) : fd_(fd) {}
  ~Handle() {
    if (fd_ > 0) dosrt::close(fd_);  // Only on a path that reports a failure already.
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ > 0; }

  /// Closes the handle now. Returns false when that failed.
  bool Close() { return dosrt::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

struct FarDeleter {
  void operator()(void* block) const { dosrt::farfree(block); }
};
using FarBlock = std::unique_ptr<void, FarDeleter>;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

/// Asks the question about the existing piece piece_name. Returns true for
/// the Y key; false for the N key and when no keyboard is there to answer.
bool MayOverwrite(const std::string& piece_name) {
  std::printf("\nFile %s exists, Overwrite it (Y/N) ?...", piece_name.c_str());
  std::fflush(stdout);  // On screen before the wait, whatever stdout is.
  for (;;) {
    const int key = dosrt::bioskey(0);
    if (key < 0) return false;
    const int scan = (key >> 8) & 0xFF;
    if (scan == kScanY) return true;
    if (scan == kScanN) return false;
  }
}

/// Copies up to piece_size bytes from source at its position to piece.
/// Returns the count written, or -1 after a reported failure.
std::int64_t CopyRange(int source, int piece, char* buffer, std::int64_t piece_size, const char* source_file_name,
                       const char* piece_name) {
  std::int64_t copied = 0;
  while (copied < piece_size) {
    const std::int64_t got = dosrt::read(source, buffer, std::min(kCopyBufferSize, piece_size - copied));
    if (got == 0) break;
    if (got < 0) {
      std::printf("Error reading file %s", source_file_name);
      return -1;
    }
    if (dosrt::write(piece, buffer, got) < got) {
      std::printf("Error writing file %s", piece_name);
      return -1;
    }
    copied += got;
  }
  return copied;
}

}  // namespace

std::optional<std::int64_t> PieceSizeOf(const char* text) {
  while (IsBlank(*text))
    ++text;
  const bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  // The magnitude in KB, kept where its byte count fits: up to kMaxKb, or
  // one more for a negative size, as the lowest number has no positive twin.
  const std::int64_t limit = negative ? kMaxKb + 1 : kMaxKb;
  std::int64_t kb = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const int digit = *text - '0';
    if (kb > (limit - digit) / 10) return std::nullopt;
    kb = kb * 10 + digit;
  }
  return (negative ? -kb : kb) * 1024;
}

std::int64_t copy_piece(const char* source_file_name, const char* piece_name, std::int64_t source_offset,
                        std::int64_t piece_size, const dosrt::FileStat* source_file) {
  FarBlock buffer(dosrt::farmalloc(kCopyBufferSize));
  if (!buffer) {
    std::printf("\nError allocating memory...");
    return -1;
  }
  Handle source(dosrt::open(source_file_name, O_RDONLY | dosrt::O_BINARY));
  dosrt::FileStat opened;  // Another file put in the source's place is no source.
  if (!source.valid() || (source_file && (dosrt::fstat(source.get(), &opened) != 0 || opened != *source_file)) ||
      dosrt::lseek(source.get(), source_offset, SEEK_SET) != source_offset) {
    std::printf("Error reading file %s", source_file_name);
    return -1;
  }
  Handle piece(dosrt::open(piece_name, O_RDWR | dosrt::O_BINARY));
  if (!piece.valid()) {
    std::printf("Error writing file %s", piece_name);
    return -1;
  }
  const std::int64_t copied =
      CopyRange(source.get(), piece.get(), static_cast<char*>(buffer.get()), piece_size, source_file_name, piece_name);
  if (copied < 0) return -1;
  if (copied < piece_size) {
    // An end before the bytes already copied: the source was shortened
    // meanwhile, and the pieces would hold bytes it no longer has.
    const std::int64_t end = dosrt::lseek(source.get(), 0, SEEK_END);
    if (end >= 0 && end < source_offset + copied) {
      std::printf("Error reading file %s", source_file_name);
      return -1;
    }
  }
  if (!piece.Close()) {
    std::printf("Error writing file %s", piece_name);
    return -1;
  }
  if (!source.Close()) {
    std::printf("Error reading file %s", source_file_name);
    return -1;
  }
  return copied;
}

int kestro_main(int argc, char** argv) {
  dosrt::_fmode = dosrt::O_BINARY;
  std::int64_t piece_size = kDefaultPieceSize;
  if (argc < 3) {
    std::printf("\nUsage : KESTRO source_file_name dest_file_name [size]\n");
    return 1;
  }
  if (argc > 3) piece_size = PieceSizeOf(argv[3]).value_or(0);
  if (piece_size <= 0) {
    std::printf(
        "\nError defining size, use : KESTRO source_file_name dest_file_name "
        "[size]\nSize is in Kb\n");
    return 1;
  }
  const char* source_file_name = argv[1];
  dosrt::FileStat source_file;
  {
    Handle source(dosrt::open(source_file_name, O_RDONLY | dosrt::O_BINARY));
    if (!source.valid() || dosrt::fstat(source.get(), &source_file) != 0 || !source.Close()) {
      std::printf("Error opening file %s", source_file_name);
      return 1;
    }
  }
  std::int64_t piece_number = 1;
  std::int64_t source_offset = 0;
  std::int64_t last_count = piece_size;
  while (last_count >= piece_size) {
    std::array<char, dosrt::kLtoaBufferSize> number_text;
    const std::string piece_name = std::string(argv[2]) + "_" + dosrt::ltoa(piece_number, number_text.data(), 10);
    {
      int found = dosrt::open(piece_name.c_str(), O_RDONLY | dosrt::O_BINARY);
      if (found <= 0)  // One that cannot be read exists too, and creat would empty it.
        found = dosrt::open(piece_name.c_str(), O_WRONLY | dosrt::O_BINARY);
      Handle existing(found);
      dosrt::FileStat piece_file;
      if (existing.valid() && dosrt::fstat(existing.get(), &piece_file) == 0 && piece_file == source_file) {
        // Emptying it would destroy what is being divided.
        std::printf("\nFile %s is the file being divided, not overwritten\n", piece_name.c_str());
        return 1;
      }
      if (existing.valid() && !MayOverwrite(piece_name)) return 1;
    }  // A handle only read from loses nothing when its close fails.
    Handle created(dosrt::creat(piece_name.c_str(), S_IREAD | S_IWRITE));
    if (!created.valid() || !created.Close()) {
      std::printf("\nError creating file %s...", piece_name.c_str());
      return 1;
    }
    last_count = copy_piece(source_file_name, piece_name.c_str(), source_offset, piece_size, &source_file);
    if (last_count < 0) return 1;
    source_offset += last_count;  // Never past the source's own length.
    ++piece_number;
  }
  return 0;
}
