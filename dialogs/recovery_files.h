// The recovery set that Divide writes beside its pieces (PAR 2.0, as par2
// reads it), written as the check file is: every file made under a
// temporary name before piece 1, the recovery slices accumulated as the
// pieces are copied, and each file given its own name after the last
// piece, before the check file. A run that does not finish leaves none of
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "dialogs/check_files.h"
#include "dialogs/dialog_files.h"
#include "engine/copy_range.h"
#include "framework/cwnd.h"
#include "recovery/encoder.h"
#include "recovery/set_files.h"
#include "recovery/set_plan.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

class RecoveryFilesOut {
 public:
  /// The set of recovery volumes for the pieces of pieceBase.
  RecoveryFilesOut(const CString& pieceBase, std::int64_t recovery);
  /// Unless Keep was called, every file of the set that this run made goes,
  /// each while its name still leads to it.
  ~RecoveryFilesOut();
  RecoveryFilesOut(const RecoveryFilesOut&) = delete;
  RecoveryFilesOut& operator=(const RecoveryFilesOut&) = delete;

  /// Before piece 1: the head of each piece of size bytes read from source
  /// (the file measured, which must still be that file), the set planned,
  /// the volumes and the index made under temporary names; then each file
  /// at their own names asked about as a piece is ("File %s alread exists,
  /// overwrite it ?", in a box owned by owner) and removed after Yes, which
  /// sets *changed. goOn (when given) is asked at each head: false ends
  /// it, and *stopped tells so. Returns how the run ends when it may not go
  /// on, else nullopt.
  std::optional<RunEnd> Begin(const CWnd* owner, const CString& source, const winfile::FileStatus& measured,
                              std::int64_t size, const std::function<bool()>& goOn, bool* changed, bool* stopped);
  /// The watch of every copy: each block copied goes into the recovery
  /// slices, then then (when given) is asked.
  CopyWatch Watch(CopyWatch then = {});
  /// Piece number (from 1) is copied next.
  void BeginPiece(std::int64_t number);
  /// Piece number is copied whole, to name: the slices have all its bytes.
  /// Returns the text of the error that ends the run, or nullopt.
  std::optional<CString> EndPiece(const CString& name);
  /// The text of the error when the slices ended a copy (its watch said
  /// no): the source changed since it was measured, or the slices cannot
  /// take more. nullopt when they did not.
  std::optional<CString> Failure() const;
  /// After the last piece: the volumes completed and the index written,
  /// then each given its own name, the volumes first, never over another
  /// file: one that came there during the run is kept, and the run fails.
  /// Returns how the run ends when one of them cannot, else nullopt.
  std::optional<RunEnd> Commit();
  /// The check file took its name after them: the set stays.
  void Keep();

 private:
  /// Pieces of this size and more have their MD5s taken from the pieces
  /// read back, several at once, while the copy goes on.
  static constexpr std::int64_t kReadBackFrom = 16 * 1024 * 1024;

  std::optional<CString> EncoderWords() const;
  /// Gives the file from its name to, never over a file there.
  std::optional<RunEnd> Place(const CString& from, const CString& to);

  CString pieceBase_;
  CString source_;
  std::int64_t recovery_;
  std::int64_t size_ = 0;
  std::unique_ptr<recovery::SetPlan> plan_;
  std::unique_ptr<recovery::SetFiles> files_;
  std::unique_ptr<recovery::Encoder> encoder_;
  bool readBack_ = false;
  bool failed_ = false;  ///< the slices ended a copy
  bool kept_ = false;
};
