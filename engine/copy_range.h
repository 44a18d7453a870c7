// CopyFileRange: the one routine that moves bytes between files.
#pragma once

#include <cstdint>

#include "text/cstring.h"

class CWnd;

/// Size of the block that each read and each write moves.
inline constexpr std::int64_t kCopyBlockSize = 2048;

/// Copies byteCount bytes (-1: up to the end) of sourcePath from
/// sourceOffset into targetPath.
///
/// A missing target is created and written from its start. An existing
/// target is, with ask on, replaced only after the user answers Yes to
/// "File %s alread exists, overwrite it ?"; with ask off, it is written
/// from targetOffset on, neither emptied nor shortened.
///
/// Failures are shown in message boxes owned by owner (or by none):
/// "Error opening file %s", "Error creating output file %s",
/// "Error reading file %s" and "Disk may be full", each after both files
/// were closed. Nothing written is undone.
///
/// Returns the number of bytes written, or -1 when the copy failed (the
/// user has been told why) or the user declined to overwrite the target.
std::int64_t CopyFileRange(const CWnd* owner, const CString& sourcePath, const CString& targetPath,
                           std::int64_t sourceOffset, std::int64_t targetOffset, std::int64_t byteCount, bool ask);
