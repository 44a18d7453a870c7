// How pieces are named: the piece base followed by the piece number.
#pragma once

#include <cstdint>
#include <optional>

#include "text/cstring.h"

/// The name of piece number: the piece base followed by the number in
/// decimal, with no sign and no leading zeros ("/data/result_" and 10 give
/// "/data/result_10").
CString BuildPieceName(const CString& pieceBase, std::int64_t pieceNumber);

/// The piece number that name holds as a piece of pieceBase: name is the
/// piece base followed by a decimal number without sign or leading zeros
/// (one too large to count is the largest number). nullopt for any other name.
std::optional<std::int64_t> PieceNumberOf(const CString& name, const CString& pieceBase);

/// The piece base of the pieces the named file belongs to: the name up to
/// and including its last "_" that has at least one character after it, or
/// the whole name when there is none. The whole path is scanned.
CString PieceBaseFromName(const CString& name);

/// What a dialog proposes as its target after a file was chosen: the chosen
/// path up to and including its last "/", followed by "result".
CString DefaultTargetName(const CString& chosenPath);
