/*
 * Hands CString views to the pieces layer and wraps returned names in CString, so naming rules
 * must change there, not here.
 */
#include "engine/piece_names.h"

#include "pieces/names.h"

CString BuildPieceName(const CString& pieceBase, std::int64_t pieceNumber) {
  return CString(pieces::BuildPieceName(pieceBase.view(), pieceNumber));
}

// The optional passes through unchanged: test it before using the number.
std::optional<std::int64_t> PieceNumberOf(const CString& name, const CString& pieceBase) {
  return pieces::PieceNumberOf(name.view(), pieceBase.view());
}

CString PieceBaseFromName(const CString& name) { return CString(pieces::PieceBaseFromName(name.view())); }

CString DefaultTargetName(const CString& chosenPath) { return CString(pieces::DefaultTargetName(chosenPath.view())); }
