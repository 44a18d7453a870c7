/*
 * Serves a file's bytes by offset, opening the path anew for each read and closing it after; a
 * read goes on only while identity, length and version match those recorded at the first open, so
 * all reads come from one unchanged file.
 */
#include "dialogs/file_source.h"

#include <cerrno>

#include "winfile/winfile.h"

using namespace winfile;

namespace {

class FileLayerSource : public recovery::ByteSource {
 public:
  FileLayerSource(CString path, const FileStatus& first) : path_(std::move(path)), first_(first) {}

  std::int64_t ReadAt(std::int64_t offset, std::span<std::byte> into) override {
    FileStatus now;
    const HFILE file = OpenRegularFile(path_, OF_READ, &now);
    if (file <= 0) return -1;
    std::int64_t got = 0;
    if (now.identity != first_.identity || now.length != first_.length || now.version != first_.version) {
      errno = ESTALE;
      got = -1;
    } else if (_llseek(file, offset, FILE_BEGIN) != offset) {
      got = -1;
    }
    // One read may return less than asked, so this repeats until the buffer is full or the file
    // ends: 100 bytes asked at offset 950 of 1000 return 50. An error gives -1, whatever was read
    // before it.
    while (got >= 0 && got < static_cast<std::int64_t>(into.size())) {
      const std::int64_t read = _lread(file, into.data() + got, static_cast<std::int64_t>(into.size()) - got);
      if (read < 0) got = -1;
      if (read <= 0) break;
      got += read;
    }
    // Only read from: its close loses nothing.
    _lclose(file);
    return got;
  }

  std::int64_t Size() override { return first_.length; }

 private:
  CString path_;
  FileStatus first_;
};

}  // namespace

std::unique_ptr<recovery::ByteSource> OpenThroughFileLayer(const CString& path) {
  FileStatus first;
  const HFILE file = OpenRegularFile(path, OF_READ, &first);
  if (file <= 0) return nullptr;
  _lclose(file);
  return std::make_unique<FileLayerSource>(path, first);
}
