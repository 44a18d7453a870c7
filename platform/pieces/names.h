// How the files of a set of pieces are named: the pieces themselves, the
// check file beside them, and the parts of a path the names are made of.
// Both programs name their files by these rules alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pieces {

/// The name of piece number: the piece base followed by the number in
/// decimal, with no sign and no leading zeros ("/data/result_" and 10 give
/// "/data/result_10").
std::string BuildPieceName(std::string_view pieceBase, std::int64_t pieceNumber);

/// The number that digits write as a piece number does: decimal digits
/// only, at least one, without sign or leading zeros; one too large to
/// count is the largest std::int64_t. nullopt for any other text.
std::optional<std::int64_t> PieceNumberFromDigits(std::string_view digits);

/// The piece number that name holds as a piece of pieceBase: name is the
/// piece base followed by a piece number (PieceNumberFromDigits). nullopt
/// for any other name.
std::optional<std::int64_t> PieceNumberOf(std::string_view name, std::string_view pieceBase);

/// The piece base of the pieces the named file belongs to: the name up to
/// and including its last "_" that has at least one character after it, or
/// the whole name when there is none. The whole path is scanned.
std::string_view PieceBaseFromName(std::string_view name);

/// What a program proposes as its target after a file was chosen: the
/// chosen path up to and including its last "/", followed by "result".
std::string DefaultTargetName(std::string_view chosenPath);

/// The name of the check file of the pieces of pieceBase: the piece base
/// without its final "_" (when it ends with one), then ".xxh128".
std::string CheckFileName(std::string_view pieceBase);

/// The piece base of the pieces whose check file path is, as both programs
/// name them (their piece base ends with "_"): "/d/result.xxh128" gives
/// "/d/result_", and so does a temporary name of it ("/d/result.xxh128.tmp3",
/// the mark of a divide that did not finish). nullopt for any other name.
std::optional<std::string> PieceBaseOfCheckFile(std::string_view path);

/// The index file of the recovery set of the pieces of pieceBase: the
/// piece base without its final "_" (when it ends with one), then ".par2".
std::string RecoveryIndexName(std::string_view pieceBase);

/// The recovery volume that holds the recovery slice of exponent (from 0):
/// the same base, then ".vol", the exponent in at least three digits, and
/// "+001.par2" ("/d/result.vol000+001.par2", … ".vol1000+001.par2").
std::string RecoveryVolumeName(std::string_view pieceBase, std::int64_t exponent);

/// Whether fileName (without folder) names a recovery volume of the pieces
/// of pieceBase: the base's file name, ".vol", digits, "+", digits, ".par2",
/// as any program names the volumes of a set.
bool IsRecoveryVolumeOf(std::string_view fileName, std::string_view pieceBase);

/// The part of path after its last "/": the name a folder's listing and a
/// check file's line give.
std::string_view FileNameOf(std::string_view path);

/// The folder whose listing holds the last part of path: path up to and
/// including its last "/" ("/" for "/x", "a//" for "a//x"), or "." when
/// path has no "/".
std::string FolderOf(std::string_view path);

}  // namespace pieces
