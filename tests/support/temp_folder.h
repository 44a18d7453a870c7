// A fresh folder per test, and the one set of helpers every area's tests
// use to fill files, read them back and name paths in their tables.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

/// A new empty folder under the temporary folder, removed with everything in
/// it when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// name below the folder (name may hold folders of its own).
  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  /// Makes name hold exactly bytes; fails the test when it cannot.
  void Write(const std::string& name, const std::string& bytes) const;
  /// The whole content of name; fails the test when it cannot be read.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  /// text with every "$D" in it replaced by the folder's path.
  std::string Expand(std::string text) const;

 private:
  std::filesystem::path path_;
};

/// size bytes that differ from block to block (seed varies them), so that a
/// misplaced or repeated block shows.
std::string Pattern(std::size_t size, unsigned seed = 1);

/// The whole content of path; fails the test when it cannot be read.
std::string ReadFile(const std::string& path);
/// Makes path hold exactly bytes, creating it when missing; fails the test
/// when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);
/// Writes bytes into path at offset, creating it when missing and keeping
/// the rest of it (so a far offset leaves a hole); fails the test when it
/// cannot.
void WriteAt(const std::string& path, std::int64_t offset, const std::string& bytes);
/// Up to count bytes of path from offset (fewer at its end); fails the test
/// when it cannot be read.
std::string ReadAt(const std::string& path, std::int64_t offset, std::size_t count);
/// The size of path by stat (links followed), or -1 when it has none.
std::int64_t FileSize(const std::string& path);
/// The sorted names of the entries in folder.
std::vector<std::string> ListDir(const std::filesystem::path& folder);

/// text with every mark in it replaced by value; a value is not searched again.
std::string Replace(std::string text, std::string_view mark, std::string_view value);
/// text with every "$D" in it replaced by folder: the one mark the tests'
/// tables use for the folder a row works in.
std::string Expand(std::string text, std::string_view folder);
