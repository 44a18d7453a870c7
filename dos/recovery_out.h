// The recovery set that kestro writes beside its pieces with -r K (PAR 2.0,
// as par2 reads it), written as the check file is: every file made under a
// temporary name before piece 1, the recovery slices accumulated as the
// pieces are copied, and each file given its own name after the last
// piece, before the check file. A break removes every file of it that the
// run made, and a run that does not finish leaves none.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dosrt/dosrt.h"
#include "recovery/encoder.h"
#include "recovery/set_files.h"
#include "recovery/set_plan.h"

/// A block of a piece copied; false after its watcher told, on standard
/// output, why the copy may not go on.
using BlockWatch = std::function<bool(const char* bytes, std::int64_t count)>;

class RecoveryOut {
 public:
  /// Asks whether the file name may be replaced (kestro's Y/N question).
  using MayReplace = std::function<bool(const std::string& name)>;

  /// The set of recovery volumes for the pieces of dest_file_name.
  RecoveryOut(const char* dest_file_name, std::int64_t recovery, MayReplace may_replace);
  /// Unless Keep was called, every file of the set that this run made goes,
  /// each while its name still leads to it.
  ~RecoveryOut();
  RecoveryOut(const RecoveryOut&) = delete;
  RecoveryOut& operator=(const RecoveryOut&) = delete;

  /// Before piece 1, from the source measured as source_file (of length
  /// bytes, which must still be that file): the head of each piece of
  /// piece_size bytes read, the set planned, its files made under temporary
  /// names and named for removal at a break; then each file at their own
  /// names asked about as a piece is and removed after Y, which sets
  /// *changed. Returns false after telling why on standard output.
  bool Begin(const char* source_file_name, const dosrt::FileStat& source_file, std::int64_t piece_size, bool* changed);
  /// The same once the pieces are made, for a source whose length could
  /// not be told before: the pieces 1 … count are read back, twice, for
  /// their heads and then for their bytes. Returns false after telling why.
  bool BeginAfter(std::int64_t piece_size, std::int64_t count, bool* changed);

  /// The watch of each copy's blocks.
  const BlockWatch& watch() const { return watch_; }
  /// Piece number (from 1) is copied next, and was copied whole to its
  /// name. EndPiece returns false after telling why.
  void BeginPiece(std::int64_t number);
  bool EndPiece(std::int64_t number);

  /// After the last piece: the volumes completed and the index made, then
  /// each given its own name, the volumes first, never over another file:
  /// one that came there during the run is kept, and the run fails.
  /// Returns false after telling why.
  bool Commit();
  /// The check file took its name after them: the set stays.
  void Keep();

 private:
  bool MakeFiles(std::vector<recovery::PieceFacts> facts, std::int64_t piece_size, bool* changed);
  void TellEncoder() const;
  bool Place(const std::string& from, const std::string& to);
  std::string PieceName(std::int64_t number) const;

  std::string dest_file_name_;
  std::string source_file_name_;
  std::int64_t recovery_;
  MayReplace may_replace_;
  std::unique_ptr<recovery::SetPlan> plan_;
  std::unique_ptr<recovery::SetFiles> files_;
  std::unique_ptr<recovery::Encoder> encoder_;
  BlockWatch watch_;
  bool read_back_ = false;
  bool kept_ = false;
};
