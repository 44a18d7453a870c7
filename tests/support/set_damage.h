// What a test does to a set of pieces p_1, p_2, ... with its recovery set
// before the set is repaired: a piece, the index or a volume removed, or a
// byte of it flipped.
#pragma once

#include <string>

#include "support/temp_folder.h"

/// One thing done to a set.
struct Damage {
  enum What { kPiece, kIndex, kVolume } what;
  int number;   ///< the piece's number, or the volume's exponent
  bool remove;  ///< removed, else a byte flipped: in the middle, or in a volume's slice
};

/// The name in the folder that d is done to: p_N, p.par2 or p.volNNN+001.par2.
std::string NameOf(const Damage& d);

/// Does d in folder; fails the test when the file is not there, or empty.
void Apply(const TempFolder& folder, const Damage& d);
