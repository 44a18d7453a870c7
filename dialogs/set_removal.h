// Removing a set of pieces once the file they make is united: only after
// the output is on the disk and read back whole from it, and only the files
// that are still those the unite read.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/copy_range.h"
#include "pieces/check_file.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

/// A file as a run found it: its name, and which file and which version
/// of it that name led to.
struct SeenFile {
  CString path;
  winfile::FileIdentity identity;
  winfile::FileVersion version;
};

/// One piece as the unite copied it into the output, right behind the
/// pieces before it.
struct UnitedPiece {
  SeenFile file;
  std::int64_t length = 0;  ///< the bytes copied
  pieces::Digest digest{};  ///< what its line in the check file vouches for
};

/// What the check of a united output found.
struct OutputCheck {
  enum class Result {
    kWhole,       ///< every piece's range, read back, matches its digest
    kNotDurable,  ///< the output could not be written to the disk for sure (error)
    kChanged,     ///< the output is not the file and version written, or changed while it was read
    kUnreadable,  ///< a read of it failed (error)
    kDiffers,     ///< the range of piece number `piece` does not match its line
    kStopped,     ///< the watch ended the reading
  };
  Result result = Result::kWhole;
  std::int64_t piece = 0;
  int error = 0;  ///< errno, for kNotDurable and kUnreadable
};

/// Makes output durable (MakeFileDurable), output being the file that the
/// unite of pieces wrote as its last write left it, then reads it back,
/// from the disk where the file system allows it, and checks the range of
/// each piece against the piece's digest. Each block read is shown to
/// watch (when given), which may end the reading. Nothing is open when it
/// returns.
OutputCheck CheckUnitedOutput(const SeenFile& output, const std::vector<UnitedPiece>& pieces,
                              const CopyWatch* watch = nullptr);

/// What a removal did.
struct Removal {
  enum class Why {
    kNone,     ///< every file went
    kChanged,  ///< culprit (a file, or the output) is not the one seen: none went
    kFailed,   ///< the removal of culprit failed (error): the files before it went
  };
  Why why = Why::kNone;
  CString culprit;
  int error = 0;
  std::vector<CString> removed;  ///< in order
  std::vector<CString> left;     ///< the files that stay, in order, culprit first
};

/// Removes files, in order, when the output and each of them is still the
/// regular file and version seen: when any is not (renamed over, changed,
/// linked to another name, gone), none goes. The first removal that fails
/// ends it there.
Removal RemoveSeenFiles(const SeenFile& output, const std::vector<SeenFile>& files);
