// kestro --help and kestro --version.
#pragma once

#include <optional>

/// Answers `kestro --help` and `kestro --version`, each taken only as the
/// one word after the program's name (so that every other number of words
/// keeps the usage text): prints the help or the version on standard output
/// and returns the exit status, 0. Returns nullopt for any other command
/// line, which is kestro_main's.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);
