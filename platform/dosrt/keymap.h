// Terminal bytes to BIOS key words, as a US-layout PC keyboard gives them.
#pragma once

namespace dosrt {

/// The bytes a terminal sends, one at a time.
class KeyBytes {
 public:
  virtual ~KeyBytes() = default;

  /// Waits for the next byte. Returns it (0 to 255), or -1 when the
  /// terminal is gone.
  virtual int Next() = 0;

  /// Returns the next byte when it follows at once, as the rest of one
  /// key's sequence does; else -1.
  virtual int Following() = 0;
};

/// Consumes one keystroke: one character, one escape sequence (arrows,
/// function keys, Alt with a key) or one UTF-8 sequence. Returns the key
/// word, scan code << 8 | character, with character 0 for keys that have
/// none and 0 for keys a PC keyboard does not have; -1 when the terminal
/// is gone.
int ReadKeystroke(KeyBytes& bytes);

}  // namespace dosrt
