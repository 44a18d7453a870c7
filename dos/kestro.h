// KESTRO: divides one file into numbered pieces of a given size in KB.
#pragma once

#include <cstdint>
#include <optional>

#include "dos/recovery_out.h"
#include "dosrt/dosrt.h"
#include "pieces/check_file.h"

/// Fills the existing, empty piece piece_name with up to piece_size bytes
/// of source_file_name from source_offset on, 24,576 bytes at a time.
/// Returns the count written, below piece_size at the end of the source;
/// or -1 after a failure it has reported ("\nError allocating memory...",
/// "Error reading file %s", "Error writing file %s"), the piece keeping what
/// was written before it; but after a failed write or no memory for the
/// copy, the piece that dosrt::removeonbreak names is removed by the rule
/// of a break, and that told. A source that now ends before source_offset plus
/// the count, or that is no longer the file source_file (when given), is a
/// failure to read it; unless source_file was measured shorter than that,
/// as a file whose length does not tell is. A piece that is no longer the
/// file piece_file (when given) is a failure to write it. Every block
/// written is added to hash (when given), in order, then shown to watch
/// (when given): false from it ends the copy as a failed write does, after
/// it told why. A source_file_name of "-" is standard input, read on from
/// where the piece before left it: source_offset and source_file are not
/// looked at, and its end is the end of the source.
std::int64_t copy_piece(const char* source_file_name, const char* piece_name, std::int64_t source_offset,
                        std::int64_t piece_size, const dosrt::FileStat* source_file = nullptr,
                        const dosrt::FileStat* piece_file = nullptr, pieces::PieceHash* hash = nullptr,
                        const BlockWatch* watch = nullptr);

/// The whole run of `KESTRO [-r K] source_file_name dest_file_name [size]`,
/// where a source_file_name of "-" is standard input, read to its end: the
/// pieces, then their check file dest_file_name.xxh128 (one xxh128sum line
/// per piece), written under a temporary name beside it and renamed into
/// place after the last piece; with K recovery pieces, their set
/// (RecoveryOut) before the check file. An existing check file is asked about before
/// piece 1 and removed after Y. Returns the exit status: 0 after the check
/// file, 1 after any refusal or failure, which it has reported on standard
/// output; then no check file is there.
int kestro_main(int argc, char** argv);
