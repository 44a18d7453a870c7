#include "test_support.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "dos/kestro.h"

namespace kestro_test {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.flush()) << "cannot write " << path;
}

std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (std::size_t at = 0; at < count; at += 4) {  // Four bytes of each draw.
    const std::uint32_t word = random();
    std::memcpy(&bytes[at], &word, std::min<std::size_t>(4, count - at));
  }
  return bytes;
}

std::string Replace(std::string text, const std::string& mark, const std::string& value) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

std::string Expand(std::string text, const std::string& source, const std::string& dest) {
  return Replace(Replace(std::move(text), "$S", source), "$D", dest);
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const char* KestroPath() { return KESTRO_BINARY; }

ChildRun RunKestro(const std::vector<std::string>& args, const ChildOptions& options) {
  return RunChild(KESTRO_BINARY, args, options);
}

int RunMain(std::vector<std::string> args) {
  args.insert(args.begin(), "kestro");
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  return kestro_main(static_cast<int>(args.size()), argv.data());
}

StdoutCapture::StdoutCapture(std::string path) : path_(std::move(path)) {
  std::fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  dup2(file, STDOUT_FILENO);
  close(file);
}

std::string StdoutCapture::Finish() {
  if (saved_ >= 0) {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }
  return ReadFile(path_);
}

Mount::Mount(const std::string& dir, std::size_t size) : dir_(dir) {
  const std::string options = "size=" + std::to_string(size);
  mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  error_ = mounted_ ? 0 : errno;
}

Mount::~Mount() {
  if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
}

}  // namespace kestro_test
