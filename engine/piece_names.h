// How pieces are named, on the dialogs' CString: the rules of the pieces
// layer (pieces/names.h), which kestro names its pieces by as well.
#pragma once

#include <cstdint>
#include <optional>

#include "text/cstring.h"

/// pieces::BuildPieceName: the piece base followed by the number in
/// decimal, with no sign and no leading zeros ("/data/result_" and 10 give
/// "/data/result_10").
CString BuildPieceName(const CString& pieceBase, std::int64_t pieceNumber);

/// pieces::PieceNumberOf: the piece number that name holds as a piece of
/// pieceBase, or nullopt for a name that is no piece of it.
std::optional<std::int64_t> PieceNumberOf(const CString& name, const CString& pieceBase);

/// pieces::PieceBaseFromName: the name up to and including its last "_"
/// that has at least one character after it, or the whole name when there
/// is none. The whole path is scanned.
CString PieceBaseFromName(const CString& name);

/// pieces::DefaultTargetName: the chosen path up to and including its last
/// "/", followed by "result".
CString DefaultTargetName(const CString& chosenPath);
