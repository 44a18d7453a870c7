// How Unite asks before pieces without a check file, and how it ends.
#pragma once

#include <string>

/// The question before pieces without a check file beside them are united.
inline const std::string kUncheckedQuestion =
    "There is no check file beside these pieces, so a missing or changed piece would go unseen. Unite them anyway?";

/// The final box of a uniting of pieces that had no check file.
inline const std::string kUnitedUnchecked =
    "Uniting files finished...\nThe pieces were not checked: there was no check file beside them.";

/// The final box of a uniting whose pieces each matched their line in
/// the check file checkFile.
inline std::string UnitedChecked(const std::string& checkFile) {
  return "Uniting files finished...\nEvery piece matched its line in the check file " + checkFile + ".";
}
