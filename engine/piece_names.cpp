#include "engine/piece_names.h"

#include <string>

CString BuildPieceName(const CString& pieceBase, std::int64_t pieceNumber) {
  return pieceBase + std::to_string(pieceNumber);
}

CString PieceBaseFromName(const CString& name) {
  for (int i = name.GetLength() - 1; i >= 1; --i) {
    if (name[i - 1] == '_') return name.Left(i);
  }
  return name;
}

CString DefaultTargetName(const CString& chosenPath) {
  return chosenPath.Left(chosenPath.ReverseFind('/') + 1) + "result";
}
