// The check file beside a set of pieces, through the file layer, as Divide
// writes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/copy_range.h"
#include "pieces/check_file.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

/// The name of the check file of the pieces of pieceBase.
CString CheckFileNameOf(const CString& pieceBase);

/// A watch that adds every block copied to hash, then asks then (when
/// given) whether the copy goes on.
CopyWatch HashingWatch(pieces::PieceHash& hash, CopyWatch then = {});

/// Divide's calls for a staged file, through the file layer: the first
/// append writes through the handle of the creation, each later one opens
/// the file made again and finds it as it was left, grown by nothing but
/// the bytes appended, or tells kCreate. Each append closes the file.
class StagingThroughFileLayer : public pieces::StagingSink {
 public:
  StagingThroughFileLayer() = default;
  ~StagingThroughFileLayer() override;
  StagingThroughFileLayer(const StagingThroughFileLayer&) = delete;
  StagingThroughFileLayer& operator=(const StagingThroughFileLayer&) = delete;

  Created CreateNew(const std::string& path) override;
  pieces::WriteFailure Append(std::string_view bytes) override;
  pieces::WriteFailure RenameIntoPlace(const std::string& from, const std::string& to) override;
  void Discard(const std::string& path) override;

 private:
  winfile::HFILE made_ = winfile::HFILE_ERROR;  ///< the handle of the creation, until the first append
  std::string path_;                            ///< of the file made
  winfile::FileIdentity created_;               ///< the file made
};

/// The check file while Divide makes the pieces (pieces::CheckFileWriter),
/// in Divide's words.
class CheckFileWriter {
 public:
  explicit CheckFileWriter(const CString& pieceBase);

  /// Adds the line of the piece pieceName. Returns the text of the error
  /// that ended the writing ("Error creating output file %s", "Disk may be
  /// full"), or nullopt.
  std::optional<CString> Add(const pieces::Digest& digest, const CString& pieceName);
  /// Writes what is left and gives the file the check file's name. Returns
  /// the text of the error, or nullopt.
  std::optional<CString> Commit();

 private:
  std::optional<CString> Words(pieces::WriteFailure failure) const;

  StagingThroughFileLayer sink_;  ///< before writer_, which it outlives
  pieces::CheckFileWriter writer_;
};
