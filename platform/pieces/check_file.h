// The check file beside a set of pieces: one line per piece, in order, each
// the XXH3-128 hash of the piece, two spaces and the piece's file name
// without its folder, as xxh128sum writes and checks them.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pieces/staged_file.h"

namespace pieces {

/// Whether a line can name fileName: the format has no room for a newline.
bool FitsLine(std::string_view fileName);

/// The XXH3-128 hash of a piece, in the byte order that xxh128sum prints.
using Digest = std::array<unsigned char, 16>;

/// The hash of one piece, taken block by block as its bytes are copied.
class PieceHash {
 public:
  PieceHash();
  ~PieceHash();
  PieceHash(const PieceHash&) = delete;
  PieceHash& operator=(const PieceHash&) = delete;

  /// Starts the hash of the next piece.
  void Restart();
  /// Adds the next count bytes of the piece.
  void Add(const void* bytes, std::size_t count);
  /// The hash of the bytes added since the start.
  Digest Result() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// One line of a check file: the digest in 32 lowercase hex digits, two
/// spaces, fileName and a newline.
std::string Line(const Digest& digest, std::string_view fileName);

/// One piece that a line of a check file lists.
struct Listed {
  Digest digest;
  std::string_view fileName;  ///< within the line given to ParseLine
};

/// Reads one line of a check file, without its newline: 32 hex digits (of
/// either case), two spaces and a file name of at least one character.
/// nullopt for anything else.
std::optional<Listed> ParseLine(std::string_view line);

/// The check file of the pieces of a piece base while they are made: a
/// staged file at its name (CheckFileName), a line per piece, in order.
class CheckFileWriter {
 public:
  CheckFileWriter(std::string_view pieceBase, StagingSink& sink);

  /// Makes the file under its temporary name, before piece 1: there it is
  /// the mark of a divide that did not finish until Commit.
  WriteFailure Create() { return file_.Create(); }
  /// Adds the line of the piece pieceName, whose hash is digest.
  WriteFailure Add(const Digest& digest, std::string_view pieceName);
  /// Writes what is left and gives the file the check file's name, never
  /// over another file (kNameTaken).
  WriteFailure Commit() { return file_.Commit(); }
  /// The run has changed what was there: from now on the temporary file
  /// stays, as its mark, unless Commit goes through.
  void KeepUnlessCommitted() { file_.KeepUnlessCommitted(); }

  /// The check file's name.
  const std::string& name() const { return file_.name(); }
  /// Its temporary name, once made.
  const std::string& temporary() const { return file_.temporary(); }

 private:
  StagedFile file_;
};

}  // namespace pieces
