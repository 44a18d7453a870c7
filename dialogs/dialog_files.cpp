/*
 * Gives the dialogs their common dealings with files and the user: measuring a file, listing
 * pieces, taking a browsed or dropped path, and telling how a run ended. A path comes back as an
 * optional, empty when the user cancels or the drop is refused. A RunEnd carries its boxes as
 * data, so a result can be settled first and shown later by ShowRunEnd, in order.
 */
#include "dialogs/dialog_files.h"

#include <string>

#include "framework/filedialog.h"
#include "framework/memory.h"
#include "text/format.h"
#include "text/texts.h"

using namespace winfile;

namespace {

/// Entries of a listing between two looks at the memory left for the windows.
constexpr std::int64_t kEntriesPerMemoryLook = 4096;

}  // namespace

bool MeasureFile(const CString& path, FileStatus* status) {
  const HFILE file = OpenRegularFile(path, OF_READ, status);
  if (file <= 0) return false;
  bool measured = status->length >= 0;
  if (status->length == 0) {
    // An empty file reads nothing; one that only says so cannot be divided by its length.
    char byte = 0;
    // Some files, such as many under /proc, report length 0 yet yield bytes; the read then returns
    // 1 and the file is refused. A failed read refuses it too.
    measured = _lread(file, &byte, 1) == 0;
  }
  _lclose(file);
  return measured;
}

bool ListPieces(const CString& pieceBase, std::int64_t highest, pieces::ListedPieces* listed,
                const std::function<bool()>& goOn) {
  // Counted over the whole listing, so memory is looked at on entries 4096, 8192 and so on.
  std::int64_t entries = 0;
  return listed->List(pieceBase.view(), highest, [&](const std::string& folder, const auto& each) {
    return winfile::ListFolder(folder.c_str(), [&](const char* entry) {
      if (goOn && !goOn()) return false;
      // What the listing keeps grows with the entries: it ends while the
      // windows still have their own memory.
      if (++entries % kEntriesPerMemoryLook == 0) AfxEnsureMemoryToSpare();
      each(entry);
      return true;
    });
  });
}

std::optional<CString> BrowseForFile(const char* title, const CString& initialPath) {
  // A bar parts label from pattern and two bars end the list, as in "All files|*.*||".
  const CString filter = wsprintfA("%s|*.*||", Texts::Tr("All files"));
  CFileDialog dialog(true, "*.*", "", 0, filter, nullptr);
  dialog.m_ofn.lpstrTitle = title;
  dialog.m_ofn.lpstrInitialDir = initialPath;
  if (dialog.DoModal() != IDOK) return std::nullopt;
  return dialog.GetPathName();
}

std::optional<CString> TakeDroppedFile(const CWnd& owner, const std::vector<DroppedFile>& files) {
  const auto refuse = [&](const CString& why) -> std::optional<CString> {
    owner.MessageBox(why, Texts::Tr("Error"), MB_OK);
    return std::nullopt;
  };
  // An empty drop is refused here as well, which keeps front() below valid.
  if (files.size() != 1) {
    return refuse(wsprintfA(Texts::Tr("%s items were dropped: drop one file at a time"),
                            CString(std::to_string(files.size()).c_str())));
  }
  const DroppedFile& file = files.front();
  if (!file.local)
    return refuse(wsprintfA(Texts::Tr("%s is not a file of this computer: drop a local file"), file.path));
  FileStatus there;
  // Only a known folder is refused: a path that is missing or cannot be looked up is still
  // returned.
  if (LookUpFile(file.path, &there) && there.kind == FileKind::kFolder) {
    return refuse(wsprintfA(Texts::Tr("%s is a folder: drop a file"), file.path));
  }
  return file.path;
}

void ReportFailure(const CWnd& dialog) { ShowRunEnd(dialog, RunEnd::Failed()); }

void ReportFailure(const CWnd& dialog, const CString& why) { ShowRunEnd(dialog, RunEnd::Failed(why)); }

RunEnd RunEnd::Done(const CString& text) { return RunEnd{true, {{text, Texts::Tr("Information")}}}; }

RunEnd RunEnd::Failed() { return RunEnd{false, {{Texts::Tr("Error occured..."), Texts::Tr("Error")}}}; }

RunEnd RunEnd::Failed(const CString& why) {
  // The reason comes first, then the general text that Failed() shows alone.
  return RunEnd{false, {{why, Texts::Tr("Error")}, {Texts::Tr("Error occured..."), Texts::Tr("Error")}}};
}

RunEnd RunEnd::Stopped(const CString& text, bool cleaned) {
  // cleaned chooses only the caption; a stopped run carries false either way, as a failed one
  // does.
  return RunEnd{false, {{text, cleaned ? Texts::Tr("Information") : Texts::Tr("Error")}}};
}

void ShowRunEnd(const CWnd& dialog, const RunEnd& end) {
  for (const RunEnd::Box& box : end.boxes)
    dialog.MessageBox(box.text, box.caption, MB_OK);
}
