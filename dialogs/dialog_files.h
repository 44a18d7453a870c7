// What both dialogs share: file questions through the file layer, choosing
// a file, and telling that a run stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "framework/cwnd.h"
#include "framework/progress.h"
#include "pieces/listed_pieces.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

/// Opens path for reading and measures it. Returns false when it is not a
/// regular file that opens, or when its length reads 0 while it holds bytes
/// (as some system files do); else fills *status (kind, identity, length).
bool MeasureFile(const CString& path, winfile::FileStatus* status);

/// Lists the folder of pieceBase through the file layer into *listed,
/// keeping the pieces numbered up to highest, while goOn (when given),
/// asked at each entry, says so. Returns false (errno; ECANCELED when goOn
/// ended it) when it cannot be listed. Throws std::bad_alloc when no memory
/// is left for what it keeps, or none would be left for the windows.
bool ListPieces(const CString& pieceBase, std::int64_t highest, pieces::ListedPieces* listed,
                const std::function<bool()>& goOn = {});

/// While alive (or until End), bar shows that the program is busy, for a
/// phase before a run whose length is not known: the refusals, the count.
class BusyBar {
 public:
  explicit BusyBar(CProgressCtrl& bar) : bar_(&bar) { bar_->SetMarquee(true, 0); }
  ~BusyBar() { End(); }
  BusyBar(const BusyBar&) = delete;
  BusyBar& operator=(const BusyBar&) = delete;

  /// The bar shows its range and position again.
  void End() {
    if (bar_) bar_->SetMarquee(false, 0);
    bar_ = nullptr;
  }

 private:
  CProgressCtrl* bar_;
};

/// Lets the user choose a file to open, with title, starting in the folder
/// of initialPath. Returns the chosen full path, or nullopt when cancelled.
std::optional<CString> BrowseForFile(const char* title, const CString& initialPath);

/// The one file of a drop, taken as Browse takes a chosen file; nullopt
/// after telling why the drop is refused, in a box owned by owner: more
/// than one item, an address that is no file of this computer, a folder.
std::optional<CString> TakeDroppedFile(const CWnd& owner, const std::vector<DroppedFile>& files);

/// Tells the user that the run stopped: why (caption "Error", when given),
/// then "Error occured...", both owned by dialog.
void ReportFailure(const CWnd& dialog);
void ReportFailure(const CWnd& dialog, const CString& why);

/// How a run of a dialog ended, and what it has to tell. A run returns it
/// once it has let go of every file it used, so the boxes show with nothing
/// of the run open.
struct RunEnd {
  /// One box, owned by the dialog.
  struct Box {
    CString text;
    const char* caption;
  };
  bool done = false;       ///< the run went through: the bar goes back to 0 after the boxes
  std::vector<Box> boxes;  ///< in order

  /// The run went through: text in a box with the caption "Information".
  static RunEnd Done(const CString& text);
  /// The run stopped: why (caption "Error", when given), then "Error occured...".
  static RunEnd Failed();
  static RunEnd Failed(const CString& why);
  /// The user stopped the run: text in one box, with the caption
  /// "Information", or "Error" when cleaned is false (a file that should
  /// have gone is still there).
  static RunEnd Stopped(const CString& text, bool cleaned);
};

/// Shows the boxes of end, in order, owned by dialog.
void ShowRunEnd(const CWnd& dialog, const RunEnd& end);
