// Fuzzes the divide dialog's reading of its size field: the whole input is
// the field's text, zero bytes and all.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "dialogs/size_text.h"
#include "fuzz_check.h"
#include "size_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  const std::string upToZero = TextUpToZero(data, size);

  const LeadingNumber model = ReadLeadingNumber(whole);
  const std::optional<std::int64_t> number = ParseLeadingNumber(whole);
  FUZZ_CHECK(number == (model.digits ? Fit64(model.value) : std::nullopt));

  // A zero byte ends the number like any other byte that is not a digit.
  FUZZ_CHECK(ParseLeadingNumber(upToZero) == number);

  // The C library's own reading of the zero-terminated text agrees.
  errno = 0;
  char* end = nullptr;
  const long long library = std::strtoll(upToZero.c_str(), &end, 10);
  const bool libraryRead = end != upToZero.c_str() && errno != ERANGE;
  FUZZ_CHECK(number == (libraryRead ? std::optional<std::int64_t>(library) : std::nullopt));

  // A size divides when it is at least 1 KB and its byte count fits.
  const std::optional<std::int64_t> pieceSize = PieceSizeFromText(whole);
  FUZZ_CHECK(pieceSize == (model.digits && model.value > 0 ? Fit64(model.value * 1024) : std::nullopt));
  FUZZ_CHECK(PieceSizeFromText(upToZero) == pieceSize);
  if (pieceSize) {
    FUZZ_CHECK(*pieceSize > 0 && *pieceSize % 1024 == 0);
  }
  return 0;
}
