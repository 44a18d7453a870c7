// quarnel --help and quarnel --version, answered before the toolkit starts,
// so that they need no display.
#pragma once

#include <optional>

/// Answers a command line that holds --help or --version among its
/// switches (the words before a "--"), the first of them counting: prints
/// the help or the version on standard output and returns the exit status,
/// 0, or 1 after telling on standard error that standard output failed.
/// Returns nullopt for any other command line, which the program runs.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);
