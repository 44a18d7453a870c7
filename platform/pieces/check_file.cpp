#include "pieces/check_file.h"

#include <xxhash.h>
#if defined(__x86_64__) && __has_include(<xxh_x86dispatch.h>)
#define XXH_DISPATCH_DISABLE_REPLACE
#include <xxh_x86dispatch.h>
#define QUARNEL_XXH_DISPATCH 1
#endif

#include <algorithm>
#include <array>
#include <iterator>
#include <new>

#include "pieces/names.h"

namespace pieces {

namespace {

constexpr std::size_t kHexDigits = 32;

/// The value of each byte as a hex digit of either case, or -1.
constexpr std::array<signed char, 256> kHexValues = [] {
  std::array<signed char, 256> values{};
  values.fill(-1);
  for (int c = '0'; c <= '9'; ++c)
    values[static_cast<std::size_t>(c)] = static_cast<signed char>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) {
    values[static_cast<std::size_t>(c)] = static_cast<signed char>(c - 'a' + 10);
    values[static_cast<std::size_t>(c - 'a' + 'A')] = static_cast<signed char>(c - 'a' + 10);
  }
  return values;
}();

/// The value of a hex digit of either case, or -1: a table, since a check
/// file of a million pieces holds 32 million of them.
int HexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

/// Adds count bytes to state. On x86-64 the library's dispatching call
/// chooses the widest vector unit this processor has (AVX2 where there is
/// one), where the plain call keeps to SSE2.
void Update(XXH3_state_t* state, const void* bytes, std::size_t count) {
#ifdef QUARNEL_XXH_DISPATCH
  XXH3_128bits_update_dispatch(state, bytes, count);
#else
  XXH3_128bits_update(state, bytes, count);
#endif
}

}  // namespace

bool FitsLine(std::string_view fileName) { return fileName.find('\n') == std::string_view::npos; }

/// The library's state, made and freed by the library, which aligns it.
struct PieceHash::State {
  struct Free {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
  };
  std::unique_ptr<XXH3_state_t, Free> xxh{XXH3_createState()};
};

PieceHash::PieceHash() : state_(std::make_unique<State>()) {
  if (!state_->xxh) throw std::bad_alloc();
  Restart();
}

PieceHash::~PieceHash() = default;

void PieceHash::Restart() { XXH3_128bits_reset(state_->xxh.get()); }

void PieceHash::Add(const void* bytes, std::size_t count) { Update(state_->xxh.get(), bytes, count); }

Digest PieceHash::Result() const {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_->xxh.get()));
  Digest digest;
  std::copy(std::begin(canonical.digest), std::end(canonical.digest), digest.begin());
  return digest;
}

std::string Line(const Digest& digest, std::string_view fileName) {
  static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  std::string line;
  line.reserve(kHexDigits + 2 + fileName.size() + 1);
  for (const unsigned char byte : digest) {
    line.push_back(kDigits[byte >> 4]);
    line.push_back(kDigits[byte & 0xF]);
  }
  line.append("  ").append(fileName).push_back('\n');
  return line;
}

std::optional<Listed> ParseLine(std::string_view line) {
  if (line.size() <= kHexDigits + 2 || line.substr(kHexDigits, 2) != "  ") return std::nullopt;
  Listed piece{};
  for (std::size_t i = 0; i < kHexDigits; i += 2) {
    const int high = HexValue(line[i]);
    const int low = HexValue(line[i + 1]);
    if ((high | low) < 0) return std::nullopt;
    piece.digest[i / 2] = static_cast<unsigned char>(high << 4 | low);
  }
  piece.fileName = line.substr(kHexDigits + 2);
  return piece;
}

CheckFileWriter::CheckFileWriter(std::string_view pieceBase, StagingSink& sink)
    : file_(CheckFileName(pieceBase), sink) {}

WriteFailure CheckFileWriter::Add(const Digest& digest, std::string_view pieceName) {
  return file_.Add(Line(digest, FileNameOf(pieceName)));
}

}  // namespace pieces
