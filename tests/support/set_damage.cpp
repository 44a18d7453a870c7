/*
 * Works out which file of the set a damage means, then removes it, or reads it whole, changes one
 * byte and writes it back at the same length.
 */
#include "support/set_damage.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pieces/names.h"

std::string NameOf(const Damage& d) {
  switch (d.what) {
    case Damage::kPiece:
      return "p_" + std::to_string(d.number);
    case Damage::kIndex:
      return pieces::RecoveryIndexName("p_");
    case Damage::kVolume:
      return pieces::RecoveryVolumeName("p_", d.number);
  }
  return {};
}

void Apply(const TempFolder& folder, const Damage& d) {
  if (d.remove) {
    ASSERT_TRUE(std::filesystem::remove(folder.Path(NameOf(d)))) << NameOf(d);
    return;
  }
  std::string bytes = folder.Read(NameOf(d));
  ASSERT_FALSE(bytes.empty()) << NameOf(d);
  // A volume's recovery slice comes first, after its packet's head.
  const std::size_t at = d.what == Damage::kVolume ? 100 : bytes.size() / 2;
  // XOR with a nonzero value changes the byte whatever it held.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  folder.Write(NameOf(d), bytes);
}
