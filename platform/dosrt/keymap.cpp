// US-layout scan codes of the BIOS keyboard service.
#include "dosrt/keymap.h"

#include <array>
#include <string_view>

namespace dosrt {
namespace {

constexpr int kEsc = 0x1B;

/// Scan codes of the 128 ASCII characters as the US keyboard makes them.
constexpr std::array<unsigned char, 128> MakeScanTable() {
  std::array<unsigned char, 128> scan{};
  auto row = [&scan](std::string_view keys, unsigned char first) {
    for (char key : keys)
      scan[static_cast<unsigned char>(key)] = first++;
  };
  row("1234567890-=", 0x02);
  row("!@#$%^&*()_+", 0x02);
  row("qwertyuiop[]", 0x10);
  row("QWERTYUIOP{}", 0x10);
  row("asdfghjkl;'`", 0x1E);
  row("ASDFGHJKL:\"~", 0x1E);
  row("\\zxcvbnm,./", 0x2B);
  row("|ZXCVBNM<>?", 0x2B);
  scan[' '] = 0x39;
  for (int letter = 'A'; letter <= 'Z'; ++letter)
    scan[letter - '@'] = scan[letter];  // Ctrl+letter
  scan[0x00] = 0x03;                    // Ctrl+2
  scan[0x08] = 0x0E;                    // Backspace
  scan[0x09] = 0x0F;                    // Tab
  scan[0x0A] = 0x1C;                    // Ctrl+Enter
  scan[0x0D] = 0x1C;                    // Enter
  scan[0x1B] = 0x01;                    // Esc
  scan[0x1C] = 0x2B;                    // Ctrl+Backslash
  scan[0x1D] = 0x1B;                    // Ctrl+]
  scan[0x1E] = 0x07;                    // Ctrl+6
  scan[0x1F] = 0x0C;                    // Ctrl+-
  scan[0x7F] = 0x0E;                    // Backspace as most terminals send it
  return scan;
}

constexpr std::array<unsigned char, 128> kScan = MakeScanTable();

/// The key word of one ASCII byte.
int KeyOfByte(int byte) {
  if (byte == 0x7F) return 0x0E08;
  return kScan[byte] << 8 | byte;
}

/// The key word of Alt with the key that makes byte: no character.
int AltKeyOf(int byte) {
  if (byte >= 0x80) return 0;
  static constexpr std::string_view kTopRow = "1234567890-=";
  if (auto at = kTopRow.find(static_cast<char>(byte)); at != std::string_view::npos)
    return static_cast<int>(0x78 + at) << 8;
  return kScan[byte] << 8;
}

/// Extended keys: scan code with character 0.
constexpr int Extended(int scan) { return scan << 8; }

/// The key of a final byte shared by CSI and SS3 sequences; 0 if none.
int KeyOfFinal(int final) {
  switch (final) {
    case 'A':
      return Extended(0x48);  // Up
    case 'B':
      return Extended(0x50);  // Down
    case 'C':
      return Extended(0x4D);  // Right
    case 'D':
      return Extended(0x4B);  // Left
    case 'E':
      return Extended(0x4C);  // keypad 5
    case 'F':
      return Extended(0x4F);  // End
    case 'H':
      return Extended(0x47);  // Home
    case 'P':
      return Extended(0x3B);  // F1
    case 'Q':
      return Extended(0x3C);  // F2
    case 'R':
      return Extended(0x3D);  // F3
    case 'S':
      return Extended(0x3E);  // F4
    case 'Z':
      return Extended(0x0F);  // Shift+Tab
    default:
      return 0;
  }
}

/// The key of "CSI number ~"; 0 if none.
int KeyOfTilde(int number) {
  switch (number) {
    case 1:
    case 7:
      return Extended(0x47);  // Home
    case 2:
      return Extended(0x52);  // Insert
    case 3:
      return Extended(0x53);  // Delete
    case 4:
    case 8:
      return Extended(0x4F);  // End
    case 5:
      return Extended(0x49);  // Page Up
    case 6:
      return Extended(0x51);  // Page Down
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return Extended(0x3B + number - 11);  // F1 to F5
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return Extended(0x40 + number - 17);  // F6 to F10
    case 23:
      return Extended(0x85);  // F11
    case 24:
      return Extended(0x86);  // F12
    default:
      return 0;
  }
}

/// Consumes the rest of a CSI or SS3 sequence from its first byte after
/// the introducer: parameter and intermediate bytes, then one final byte.
/// Returns its key.
int ReadControlSequence(KeyBytes& bytes, bool csi, int byte) {
  int first_number = 0;
  bool in_first = true;
  if (csi && byte == '[') {  // The Linux console's F1 to F5.
    int final = bytes.Following();
    return final >= 'A' && final <= 'E' ? Extended(0x3B + final - 'A') : 0;
  }
  while (byte >= 0x20 && byte <= 0x3F) {
    if (byte >= '0' && byte <= '9' && in_first) {
      if (first_number < 1000) first_number = first_number * 10 + (byte - '0');
    } else {
      in_first = false;
    }
    byte = bytes.Following();
  }
  if (byte < 0x40 || byte > 0x7E) return 0;
  if (csi && byte == '~') return KeyOfTilde(first_number);
  return KeyOfFinal(byte);
}

/// Consumes the continuation bytes of a UTF-8 sequence begun by lead.
void SkipUtf8(KeyBytes& bytes, int lead) {
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  while (more-- > 0) {
    int byte = bytes.Following();
    if (byte < 0x80 || byte > 0xBF) return;
  }
}

}  // namespace

int ReadKeystroke(KeyBytes& bytes) {
  int byte = bytes.Next();
  if (byte < 0) return -1;
  if (byte >= 0x80) {
    SkipUtf8(bytes, byte);
    return 0;
  }
  if (byte != kEsc) return KeyOfByte(byte);
  int next = bytes.Following();
  if (next < 0) return KeyOfByte(kEsc);
  if (next == '[' || next == 'O') {
    int first = bytes.Following();
    if (first < 0) return AltKeyOf(next);
    return ReadControlSequence(bytes, next == '[', first);
  }
  if (next >= 0x80) SkipUtf8(bytes, next);
  return AltKeyOf(next);
}

}  // namespace dosrt
