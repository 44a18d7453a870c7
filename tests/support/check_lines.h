// The check file that the pieces on disk should have, as xxh128sum writes it.
#pragma once

#include <cstdint>
#include <string>

/// One line per piece base1 … base<count>, read from disk: its XXH3-128
/// hash, two spaces and its name without its folder.
std::string CheckLinesOf(const std::string& pieceBase, std::int64_t count);

/// The check file's path for the pieces of pieceBase.
std::string CheckPathOf(const std::string& pieceBase);
