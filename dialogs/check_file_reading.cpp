#include "dialogs/check_file_reading.h"

#include <array>
#include <cerrno>
#include <new>
#include <string>
#include <string_view>

#include "engine/piece_names.h"
#include "framework/memory.h"
#include "pieces/names.h"
#include "pieces/staged_file.h"
#include "text/format.h"
#include "text/texts.h"
#include "winfile/read_handle.h"

using namespace winfile;

namespace {

/// Bytes of a check file read at a time.
constexpr std::int64_t kReadSize = 64 * 1024;
/// The longest line a check file may have: the hash, two spaces and a
/// name as long as a path may be. Beyond it, a file is no check file.
constexpr std::size_t kLongestLine = 32 + 2 + 4096;

CString NumberText(std::int64_t number) { return CString(std::to_string(number)); }

/// The failure of line number of the check file name, which is no line of
/// a piece of the set.
CString NotALine(std::int64_t number, const CString& name) {
  return wsprintfA(Texts::Tr("Line %s of the check file %s is not an xxh128sum line of one of these pieces"),
                   NumberText(number), name);
}

/// Reads the lines of the open check file name into in->listed, a block at
/// a time, while goOn says so. Returns false after setting in->failure.
bool ReadLines(HFILE file, const CString& pieceBase, CheckFileIn* in, const std::function<bool()>& goOn) {
  pieces::ListedDigests& listed = *in->listed;
  std::string carried;  // the start of a line that the last block cut
  std::array<char, kReadSize> block;
  std::int64_t lines = 0;
  for (;;) {
    if (goOn && !goOn()) return true;
    // The digests grow with the lines: the reading ends while the windows
    // still have their own memory.
    AfxEnsureMemoryToSpare();
    const std::int64_t got = _lread(file, block.data(), kReadSize);
    if (got < 0 && errno == ENOMEM) throw std::bad_alloc();  // The file layer had none to read with.
    if (got < 0) {
      in->failure = wsprintfA(Texts::Tr("Error reading file %s"), in->name);
      return false;
    }
    if (got == 0) break;
    std::string_view rest(block.data(), static_cast<std::size_t>(got));
    for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
      ++lines;
      std::string_view line = rest.substr(0, end);
      if (!carried.empty()) {
        carried.append(line);
        line = carried;
      }
      const pieces::ListedDigests::Line taken =
          line.size() > kLongestLine ? pieces::ListedDigests::Line::kNotALine : listed.Take(line);
      if (taken == pieces::ListedDigests::Line::kNotALine) {
        in->failure = NotALine(lines, in->name);
        return false;
      }
      if (taken == pieces::ListedDigests::Line::kTwice) {
        in->failure = wsprintfA(Texts::Tr("The check file %s lists %s twice"), in->name,
                                BuildPieceName(pieceBase, listed.twice()));
        return false;
      }
      carried.clear();
      rest.remove_prefix(end + 1);
    }
    carried.append(rest);
    if (carried.size() > kLongestLine) {
      in->failure = NotALine(lines + 1, in->name);
      return false;
    }
  }
  // A last line without its newline: the file was cut short.
  if (!carried.empty()) {
    in->failure = NotALine(lines + 1, in->name);
    return false;
  }
  if (listed.count() == 0) {
    in->failure = wsprintfA(Texts::Tr("The check file %s lists no piece"), in->name);
    return false;
  }
  if (const std::int64_t missing = listed.Missing(); missing != 0) {
    in->failure =
        wsprintfA(Texts::Tr("The check file %s does not list %s"), in->name, BuildPieceName(pieceBase, missing));
    return false;
  }
  return true;
}

}  // namespace

CheckFileIn ReadCheckFile(const CString& pieceBase, const std::function<bool()>& goOn) {
  CheckFileIn in;
  in.name = CString(pieces::CheckFileName(pieceBase.view()));
  FileStatus there;
  if (LookUpFile(in.name, &there) && there.kind == FileKind::kMissing) return in;
  in.status = CheckFileIn::Status::kFailed;
  FileStatus opened;
  const ReadHandle file(OpenRegularFile(in.name, OF_READ, &opened));
  if (file.get() <= 0) {
    in.failure = wsprintfA(Texts::Tr("Error opening file %s"), in.name);
    return in;
  }
  in.identity = opened.identity;
  in.version = opened.version;
  in.listed.emplace(pieces::FileNameOf(pieceBase.view()), opened.length);
  const bool read = ReadLines(file.get(), pieceBase, &in, goOn);
  if (goOn && !goOn()) return CheckFileIn{};
  if (!read) {
    in.listed.reset();
    return in;
  }
  in.status = CheckFileIn::Status::kListed;
  return in;
}

std::optional<CString> UnfinishedDivideMark(const CString& pieceBase, const std::function<bool()>& goOn) {
  const std::string name = pieces::CheckFileName(pieceBase.view());
  for (int attempt = 0; attempt < pieces::kTemporaryNames; ++attempt) {
    if (goOn && !goOn()) return std::nullopt;
    const CString mark(pieces::TemporaryName(name, attempt));
    FileStatus there;
    // A name that cannot be looked up may be one too.
    if (!LookUpFile(mark, &there) || there.kind != FileKind::kMissing) return mark;
  }
  return std::nullopt;
}
