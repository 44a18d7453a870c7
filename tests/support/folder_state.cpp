/*
 * Turns the entries of a folder into texts and reports where two such states differ.
 * TakeFolderState puts mode, kind and content into one string, so ExpectUnchangedBut finds a
 * change of any of them by comparing strings.
 */
#include "folder_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

FolderState TakeFolderState(const fs::path& root) {
  FolderState state;
  std::error_code error;
  // A folder that may not be listed keeps its own entry, while what it holds is left out.
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    const fs::file_status status = fs::symlink_status(path);
    // The bits are written in decimal: a file of mode 0644 starts with "420 ".
    std::string text = std::to_string(static_cast<unsigned>(status.permissions())) + " ";
    if (fs::is_symlink(status)) {
      text += "link " + fs::read_symlink(path).string();
    } else if (fs::is_directory(status)) {
      text += "folder";
    } else {
      std::ifstream in(path, std::ios::binary);
      if (in) {
        text += "file " + std::string(std::istreambuf_iterator<char>(in), {});
      } else {
        text += "unreadable file of " + std::to_string(fs::file_size(path)) + " bytes";
      }
    }
    state[fs::relative(path, root).string()] = std::move(text);
  }
  // An error ends the loop just as the last entry does; this check tells them apart.
  EXPECT_FALSE(error) << "cannot list " << root << ": " << error.message();
  return state;
}

// Failures do not stop the test, so one run names all the differences.
void ExpectUnchangedBut(const FolderState& before, const FolderState& after, const std::set<std::string>& may_change) {
  for (const auto& [name, text] : before) {
    if (may_change.count(name)) continue;
    const auto now = after.find(name);
    if (now == after.end()) {
      ADD_FAILURE() << name << " was there before and is gone";
    } else if (now->second != text) {
      ADD_FAILURE() << name << " changed";
    }
  }
  for (const auto& [name, text] : after) {
    if (!before.count(name) && !may_change.count(name)) ADD_FAILURE() << name << " was made";
  }
}
