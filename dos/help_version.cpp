/*
 * Compares a lone argument with two fixed words and writes the matching constant text to standard
 * output. The result is either an exit status or nothing, and nothing is printed when there is no
 * match, so the caller can go on to the normal run.
 */
#include "dos/help_version.h"

#include <cstdio>
#include <cstring>

namespace {

// The 1200 KB is written out by hand here; it must change together with kDefaultPieceSize in
// dos/kestro.cpp, which is 1200 * 1024 bytes.
constexpr char kHelp[] =
    "Usage: kestro source_file_name dest_file_name [size]\n"
    "       kestro -r K source_file_name dest_file_name [size]\n"
    "       kestro --help | --version\n"
    "Divides source_file_name into the pieces dest_file_name_1, dest_file_name_2, ...\n"
    "of size KB each (1200 KB when size is absent), the last one holding the rest,\n"
    "and writes their hashes beside them in dest_file_name.xxh128, for xxh128sum -c.\n"
    "With - as source_file_name it divides standard input, to its end (./- is a\n"
    "file named -).\n"
    "size is a number of KB, or a number with a unit: K, M or G (KB, MB, GB, KiB,\n"
    "MiB, GiB alike), each 1024-based; 700M makes pieces of 700 MiB.\n"
    "With -r K, K recovery pieces go beside them, in the PAR 2.0 files\n"
    "dest_file_name.par2 and dest_file_name.vol000+001.par2, ...: any K pieces lost\n"
    "or damaged can then be rebuilt, by quarnel or by par2 repair dest_file_name.par2.\n"
    "An existing piece is asked about on the terminal: Y replaces it, N ends the run.\n"
    "\n"
    "  -r K, --recovery=K  writes K recovery pieces, at most one per piece (0: none)\n"
    "  --help              shows this help and ends\n"
    "  --version           shows the version and ends\n"
    "\n"
    "Exit status: 0 when the file was divided and its check file (and recovery\n"
    "pieces) written (and after --help and --version), 1 after any refusal or\n"
    "failure. See kestro(1).\n";

// QUARNEL_VERSION must expand to a string literal, since it is joined to its neighbours at compile
// time.
constexpr char kVersion[] = "kestro " QUARNEL_VERSION
                            "\n"
                            "Copyright (C) 2026 Seed 59849bb2 maintainers\n"
                            "License GPL-3.0-or-later: GNU GPL version 3 or later.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

std::optional<int> AnswerHelpOrVersion(int argc, char** argv) {
  // Checked before argv[1] is read, which is no usable string when argc is below 2.
  if (argc != 2) return std::nullopt;
  const char* text = std::strcmp(argv[1], "--help") == 0      ? kHelp
                     : std::strcmp(argv[1], "--version") == 0 ? kVersion
                                                              : nullptr;
  // With "-h", argc is 2 but neither word matches, so kestro_main gets it and prints its usage
  // line.
  if (!text) return std::nullopt;
  // A standard output that fails is reported at exit, with status 1.
  std::fputs(text, stdout);
  // The optional holds 0 here, so callers must test for a value, not for nonzero.
  return 0;
}
