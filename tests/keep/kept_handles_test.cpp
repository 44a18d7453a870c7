// Handles kept open past their close, as both file layers keep them: at
// most two, and only on a local file system whose close reports nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dosrt/dosrt.h"
#include "posix/file_checks.h"
#include "support/kept_handles.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"
#include "winfile/posix_file.h"

namespace {

/// One file layer, keeping closed handles for its life, seen only as far
/// as reading opens go; a handle is its descriptor.
class Layer {
 public:
  virtual ~Layer() = default;
  /// Opens the file at path for reading. Returns the handle, or <= 0.
  virtual int OpenForReading(const std::string& path) = 0;
  /// Closes handle. Returns true when the close went well.
  virtual bool Close(int handle) = 0;
};

class WinfileLayer : public Layer {
 public:
  WinfileLayer() { files_.KeepClosedHandles(true); }
  ~WinfileLayer() override { files_.KeepClosedHandles(false); }
  int OpenForReading(const std::string& path) override {
    return winfile::OpenRegularFile(path.c_str(), winfile::OF_READ);
  }
  bool Close(int handle) override { return winfile::_lclose(handle) == 0; }

 private:
  winfile::PosixFileInterface files_;
  winfile::ScopedFileInterface use_{&files_};
};

class DosrtLayer : public Layer {
 public:
  int OpenForReading(const std::string& path) override { return dosrt::open(path.c_str(), O_RDONLY | dosrt::O_BINARY); }
  bool Close(int handle) override { return dosrt::close(handle) == 0; }

 private:
  dosrt::ScopedHandleKeeping keeping_;
};

struct LayerCase {
  const char* name;
  std::unique_ptr<Layer> (*make)();
};

void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

const LayerCase kLayers[] = {
    {"Winfile", [] { return std::unique_ptr<Layer>(new WinfileLayer); }},
    {"Dosrt", [] { return std::unique_ptr<Layer>(new DosrtLayer); }},
};

class KeptHandlesTest : public testing::TestWithParam<LayerCase> {
 protected:
  /// Opens path through layer for reading and closes it. Returns the
  /// handle it had, or -1 after a failure it has reported.
  static int OpenAndClose(Layer& layer, const std::string& path) {
    const int handle = layer.OpenForReading(path);
    if (handle <= 0) {
      ADD_FAILURE() << "open " << path << ": " << std::strerror(errno);
      return -1;
    }
    EXPECT_TRUE(layer.Close(handle)) << path;
    return handle;
  }

  TempFolder dir_;
};

TEST_P(KeptHandlesTest, TheOldestOfThreeIsClosedForGood) {
  if (!QuietCloseIn(dir_.path())) GTEST_SKIP() << "the temporary folder is on a file system where no handle is kept";
  const std::unique_ptr<Layer> layer = GetParam().make();
  int handles[3] = {};
  for (int i = 0; i < 3; ++i) {
    const std::string path = dir_.Path("file" + std::to_string(i));
    WriteFile(path, "x");
    handles[i] = OpenAndClose(*layer, path);
    ASSERT_GT(handles[i], 0);
  }
  EXPECT_FALSE(IsOpen(handles[0])) << "the first one's descriptor";
  EXPECT_TRUE(IsOpen(handles[1])) << "kept";
  EXPECT_TRUE(IsOpen(handles[2])) << "kept";
}

TEST_P(KeptHandlesTest, NoneIsKeptOnAFileSystemOutsideTheQuietOnes) {
  const std::string ram = dir_.Path("ram");
  ASSERT_EQ(::mkdir(ram.c_str(), 0700), 0);
  const RamfsMount mount(ram);
  if (!mount.mounted()) GTEST_SKIP() << "no ramfs to mount: " << std::strerror(mount.error());
  ASSERT_FALSE(QuietCloseIn(ram)) << "a ramfs among the quiet file systems";
  // Gone before the mount, so that nothing it keeps holds the mount busy.
  const std::unique_ptr<Layer> layer = GetParam().make();
  WriteFile(ram + "/file", "x");
  const int handle = OpenAndClose(*layer, ram + "/file");
  ASSERT_GT(handle, 0);
  EXPECT_FALSE(IsOpen(handle)) << "closed at once";
  if (QuietCloseIn(dir_.path())) {
    // The same layer keeps one where it may: keeping was on.
    WriteFile(dir_.Path("quiet"), "x");
    EXPECT_TRUE(IsOpen(OpenAndClose(*layer, dir_.Path("quiet")))) << "kept on a quiet file system";
  }
}

INSTANTIATE_TEST_SUITE_P(Layers, KeptHandlesTest, testing::ValuesIn(kLayers),
                         [](const auto& test) { return test.param.name; });

}  // namespace
