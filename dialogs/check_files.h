// The check file beside a set of pieces, through the file layer, as Divide
// writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dialogs/dialog_files.h"
#include "engine/copy_range.h"
#include "pieces/check_file.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

/// The name of the check file of the pieces of pieceBase.
CString CheckFileNameOf(const CString& pieceBase);

/// A watch that adds every block copied to hash, then asks then (when
/// given) whether the copy goes on.
CopyWatch HashingWatch(pieces::PieceHash& hash, CopyWatch then = {});

/// Divide's calls for a staged file, through the file layer: the file is
/// closed as soon as it is made, so that none of the run's files is open
/// while the user is asked anything; each append opens it again and finds
/// it as it was left, grown by nothing but the bytes appended, or tells
/// kCreate, and closes it.
class StagingThroughFileLayer : public pieces::StagingSink {
 public:
  Created CreateNew(const std::string& path) override;
  pieces::WriteFailure Append(std::string_view bytes) override;
  pieces::WriteFailure RenameIntoPlace(const std::string& from, const std::string& to) override;
  void Discard(const std::string& path) override;

 private:
  std::string path_;               ///< of the file made
  winfile::FileIdentity created_;  ///< the file made
};

/// The check file while Divide makes the pieces (pieces::CheckFileWriter),
/// in Divide's words.
class CheckFileWriter {
 public:
  explicit CheckFileWriter(const CString& pieceBase);

  /// Makes the check file under its temporary name, before piece 1, where
  /// it marks the divide as unfinished until Commit. Returns the text of
  /// the error ("Error creating output file %s", or when every temporary
  /// name is taken the text that names them), or nullopt.
  std::optional<CString> Create();
  /// Adds the line of the piece pieceName. Returns the text of the error
  /// that ended the writing ("Error creating output file %s", "Disk may be
  /// full"), or nullopt.
  std::optional<CString> Add(const pieces::Digest& digest, const CString& pieceName);
  /// The run has changed what was there: from now on the temporary file
  /// stays, as the mark of a divide that did not finish, unless Commit goes
  /// through.
  void KeepUnlessCommitted() { writer_.KeepUnlessCommitted(); }
  /// Writes what is left and gives the file the check file's name, never
  /// over another file: one that came to that name meanwhile is kept, and
  /// the run fails, its temporary file left as its mark. Returns how the
  /// run ends when the check file does not take its name, or nullopt.
  std::optional<RunEnd> Commit();

 private:
  std::optional<CString> Words(pieces::WriteFailure failure) const;

  StagingThroughFileLayer sink_;  ///< before writer_, which it outlives
  pieces::CheckFileWriter writer_;
};
