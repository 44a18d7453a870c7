// Fuzzes kestro's reading of its size argument. The argument is a
// zero-terminated word, so the input counts up to its first zero byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/size_text.h"
#include "dos/kestro.h"
#include "fuzz_check.h"
#include "size_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string argument = TextUpToZero(data, size);
  const std::optional<std::int64_t> pieceSize = PieceSizeOf(argument.c_str());

  // Read as atol reads it, no digits giving 0, times 1024; nullopt only
  // when that byte count does not fit.
  const LeadingNumber model = ReadLeadingNumber(argument);
  FUZZ_CHECK(pieceSize == Fit64(model.digits ? model.value * 1024 : 0));

  // Both programs accept the same sizes, as the same byte counts.
  const std::optional<std::int64_t> dialogSize = PieceSizeFromText(argument);
  const bool kestroDivides = pieceSize && *pieceSize > 0;
  FUZZ_CHECK(kestroDivides == dialogSize.has_value());
  if (kestroDivides) {
    FUZZ_CHECK(*pieceSize == *dialogSize);
  }
  return 0;
}
