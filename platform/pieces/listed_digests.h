// The pieces a check file lists, taken a line at a time and in any order,
// as xxh128sum writes them for "xxh128sum p_* > p.xxh128": p_1, p_10, p_2, …
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pieces/check_file.h"

namespace pieces {

/// The digests of pieces 1 … n of one piece base, from the lines of its
/// check file: 16 bytes and a bit per piece, never the text. Each piece
/// must be listed once, and nothing else may be.
class ListedDigests {
 public:
  /// For the pieces whose file name is baseName (FileNameOf of the piece
  /// base) followed by the number, from a file of fileLength bytes: it can
  /// list no more pieces than it has room for lines, and a number beyond
  /// that is never kept.
  ListedDigests(std::string_view baseName, std::int64_t fileLength);

  /// What one line told.
  enum class Line {
    kTaken,     ///< the line of a piece not listed before
    kNotALine,  ///< not 32 hex digits, two spaces and the name of a piece of the piece base
    kTwice,     ///< the line of a piece listed before: twice() tells which
  };
  /// Takes one line, without its newline (a CR before it is dropped too).
  Line Take(std::string_view line);
  /// The piece number of the line that Take found listed before.
  std::int64_t twice() const { return twice_; }

  /// After the last line: the lowest piece number that is missing below the
  /// highest one listed, or 0 when pieces 1 … count() are all listed.
  std::int64_t Missing() const;
  /// The highest piece number listed (0: none); with Missing() 0, the count.
  std::int64_t count() const { return highest_; }
  /// The digest of piece number (1 … count(), listed).
  const Digest& operator[](std::int64_t number) const { return digests_[static_cast<std::size_t>(number - 1)]; }

 private:
  std::string base_;
  std::int64_t most_;           ///< the most pieces the file has room for
  std::deque<Digest> digests_;  ///< digests_[n - 1]: piece n, never copied to grow
  std::vector<bool> listed_;    ///< listed_[n - 1]: piece n has its line
  std::int64_t highest_ = 0;
  std::int64_t twice_ = 0;
};

}  // namespace pieces
