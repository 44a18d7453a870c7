/*
 * Looks through the command line for a request that can be answered with a fixed text, and prints
 * that text. The result tells main what to do next: a number is the exit status to return at once,
 * while nullopt means that the normal start goes on.
 */
#include "shell/help_version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr char kHelp[] =
    "Usage: quarnel [file]\n"
    "       quarnel -divide file\n"
    "       quarnel -unite piece\n"
    "       quarnel --help | --version\n"
    "Divides a large file into numbered pieces and unites them back, in a window.\n"
    "\n"
    "  file           opens file as the program's (empty) document\n"
    "  -divide file   opens the \"Divide file\" dialog with file chosen\n"
    "  -unite piece   opens the \"Unite File\" dialog with piece chosen\n"
    "  --             ends the switches: a later word is a file name\n"
    "  --help         shows this help and ends\n"
    "  --version      shows the version and ends\n"
    "\n"
    "Exit status: 0 when the main window was closed (and after --help and\n"
    "--version), 1 when the start failed: no display to show the windows on,\n"
    "or a file that cannot be opened. See quarnel(1).\n";

// The pieces are joined at compile time, so QUARNEL_VERSION must be a macro that expands to a
// string literal.
constexpr char kVersion[] = "quarnel " QUARNEL_VERSION
                            "\n"
                            "Copyright (C) 2026 Seed 59849bb2 maintainers\n"
                            "License GPL-3.0-or-later: GNU GPL version 3 or later.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

std::optional<int> AnswerHelpOrVersion(int argc, char** argv) {
  const char* text = nullptr;
  // Starts at 1 to pass over the program's name and stops at the first match: "--version --help"
  // prints the version.
  for (int i = 1; i < argc && !text; ++i) {
    const std::string_view word(argv[i]);
    // After "--" a word is a file name, so "quarnel -- --help" gets nullopt.
    if (word == "--") break;
    if (word == "--help") text = kHelp;
    if (word == "--version") text = kVersion;
  }
  if (!text) return std::nullopt;
  // fputs may only fill the buffer, so a full disk can show up as late as the flush; both results
  // are checked before success is reported.
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quarnel: write error: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
