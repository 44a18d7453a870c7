// The bytes of a file for the recovery layer to read, through the file
// layer: a recovery set's files and the pieces.
#pragma once

#include <memory>

#include "recovery/byte_source.h"
#include "text/cstring.h"

/// The regular file at path, read through the file layer. Each read opens
/// it, finds it the file first opened, of the same length and version,
/// reads and closes it again, so that any number of them hold no handle
/// between reads, and a file replaced or rewritten meanwhile is a failed
/// read (errno ESTALE). nullptr when path is not a regular file that opens.
std::unique_ptr<recovery::ByteSource> OpenThroughFileLayer(const CString& path);
