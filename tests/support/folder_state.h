// What a folder holds, taken before and after a run, to prove that nothing
// changed but what was allowed to.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

/// Every entry below a folder, by its path relative to the folder, with a
/// text that tells its kind, permission bits and content (a file's bytes,
/// a link's target). Symbolic links are not followed.
using FolderState = std::map<std::string, std::string>;

/// The state of root. A file that cannot be read is told by its size.
FolderState TakeFolderState(const std::filesystem::path& root);

/// Fails the test for every entry of before that is gone or changed in
/// after, and for every entry new in after, unless may_change names it.
void ExpectUnchangedBut(const FolderState& before, const FolderState& after, const std::set<std::string>& may_change);
