/*
 * Makes a root folder with one folder below it per variable, and points each variable there. Call
 * it before anything reads these variables.
 */
#include "support/test_home.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

/// Makes folder with mode when it is not there; says why when it cannot.
void MakeFolder(const std::string& folder, mode_t mode) {
  // A folder already there keeps its mode; other failures are only reported.
  if (mkdir(folder.c_str(), mode) != 0 && errno != EEXIST)
    std::fprintf(stderr, "cannot make %s: %s\n", folder.c_str(), std::strerror(errno));
}

}  // namespace

void UseTestHome(const char* home) {
  const std::string root(home);
  // mkdir makes one level only, so the root comes first.
  MakeFolder(root, 0755);
  const struct {
    const char* variable;
    const char* folder;
    mode_t mode;
  } kFolders[] = {
      // clang-format off
      {"HOME", "home", 0755},
      {"XDG_CONFIG_HOME", "config", 0755},
      {"XDG_CACHE_HOME", "cache", 0755},
      {"XDG_DATA_HOME", "data", 0755},
      {"XDG_STATE_HOME", "state", 0755},
      {"XDG_RUNTIME_DIR", "runtime", 0700},
      // clang-format on
  };
  for (const auto& [variable, folder, mode] : kFolders) {
    const std::string path = root + "/" + folder;
    MakeFolder(path, mode);
    // The 1 overrides a value inherited from the environment.
    setenv(variable, path.c_str(), 1);
  }
}
