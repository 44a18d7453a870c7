// What every fuzzer shares: a property check that stays in every build, and
// the input read as the zero-terminated text that the programs pass around.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

/// Reports the property that does not hold and stops the run, so that the
/// fuzzer saves the input. Unlike assert, NDEBUG leaves it in.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                                     \
    }                                                                                       \
  } while (false)

/// The input up to its first zero byte (all of it when there is none): the
/// text a caller holding a zero-terminated string sees. c_str() of the
/// result is the zero-terminated copy.
inline std::string TextUpToZero(const std::uint8_t* data, std::size_t size) {
  std::size_t length = 0;
  while (length < size && data[length] != 0)
    ++length;
  return std::string(reinterpret_cast<const char*>(data), length);
}
