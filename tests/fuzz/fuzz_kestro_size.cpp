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

  // The model's bytes, or its refusal.
  FUZZ_CHECK(pieceSize == size_model::PieceBytes(argument));

  // Both programs accept the same sizes, as the same byte counts.
  FUZZ_CHECK(pieceSize == PieceSizeFromText(argument));
  return 0;
}
