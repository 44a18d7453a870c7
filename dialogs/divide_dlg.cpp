#include "dialogs/divide_dlg.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogs/check_files.h"
#include "dialogs/dialog_files.h"
#include "dialogs/progress_scale.h"
#include "dialogs/recovery_files.h"
#include "dialogs/size_text.h"
#include "dialogs/speed_line.h"
#include "engine/copy_range.h"
#include "engine/piece_names.h"
#include "framework/memory.h"
#include "msgbox/msgbox.h"
#include "pieces/clash.h"
#include "pieces/common_sizes.h"
#include "pieces/names.h"
#include "pieces/sizes.h"
#include "recovery/field.h"
#include "recovery/set_plan.h"
#include "res/resource.h"
#include "text/format.h"
#include "text/texts.h"

using namespace winfile;

namespace {

/// Pieces made between two looks at the memory left for the windows.
constexpr std::int64_t kPiecesPerMemoryLook = 1024;

/// Divide's look at the names it is to write: only a regular file is one
/// that a piece would be written into; any other name is left to the
/// creation of its piece, which refuses it.
class LookUpNames : public pieces::NameLook {
 public:
  /// Looks while goOn says so, then at nothing more.
  explicit LookUpNames(std::function<bool()> goOn) : goOn_(std::move(goOn)) {}

  pieces::Found Look(const std::string& name) override {
    if (!goOn_()) return {};
    FileStatus there;
    // A name that cannot be looked up fails when its piece is created.
    if (!LookUpFile(name.c_str(), &there) || there.kind != FileKind::kRegular) return {};
    return {pieces::Found::Kind::kFile, {there.identity.device, there.identity.inode}};
  }

 private:
  std::function<bool()> goOn_;
};

/// Divide's words for clash among the names of pieceBase.
CString Refusal(const CString& pieceBase, const pieces::Clash& clash) {
  const CString name(pieces::NameOfNumber(pieceBase.view(), clash.number));
  switch (clash.kind) {
    case pieces::Clash::Kind::kSource:
      if (pieces::IsRecoveryNumber(clash.number)) {
        return wsprintfA(Texts::Tr("The recovery file %s would be the file being divided itself: choose another name"),
                         name);
      }
      if (clash.number == pieces::kCheckFile) {
        return wsprintfA(Texts::Tr("The check file %s would be the file being divided itself: choose another name"),
                         name);
      }
      return wsprintfA(Texts::Tr("Piece %s would be the file being divided itself: choose another name"), name);
    case pieces::Clash::Kind::kOneFile:
      // The recovery set's numbers are the lowest: earlier is one of them when either is.
      if (pieces::IsRecoveryNumber(clash.earlier)) {
        return wsprintfA(Texts::Tr("The recovery file %s and %s are one file: choose another name"),
                         CString(pieces::NameOfNumber(pieceBase.view(), clash.earlier)), name);
      }
      if (clash.earlier == pieces::kCheckFile) {
        return wsprintfA(Texts::Tr("Piece %s and the check file %s are one file: choose another name"), name,
                         CheckFileNameOf(pieceBase));
      }
      return wsprintfA(Texts::Tr("Pieces %s and %s are one file: choose another name"),
                       BuildPieceName(pieceBase, clash.earlier), name);
    case pieces::Clash::Kind::kSpecial:
      break;
  }
  return wsprintfA(Texts::Tr("Error creating output file %s"), name);
}

/// Why the pieces 1 … count of pieceBase cannot be written, before any is
/// (pieces::FindClash): one of them is the source, or two of them are one
/// file (a hard or a symbolic link), so that writing one would overwrite
/// another; the same for the names of the recovery set of recovery
/// volumes. nullopt when none of those that exist is. Only the piece names
/// that one listing of their folder may hold are looked up, every one when
/// it cannot be listed; one that comes later is found when its piece is
/// created. goOn is asked at each name and each entry of the listing:
/// false ends the looking.
std::optional<CString> RefusePieceNames(const CString& pieceBase, std::int64_t count, const FileIdentity& source,
                                        std::int64_t recovery, const std::function<bool()>& goOn) {
  pieces::ListedPieces listed;
  const bool folderListed = count > 0 && ListPieces(pieceBase, count, &listed, goOn);
  LookUpNames look(goOn);
  const pieces::Looked looked = pieces::FindClash(pieceBase.view(), count, folderListed ? &listed : nullptr, look,
                                                  {source.device, source.inode}, recovery);
  if (!looked.clash || !goOn()) return std::nullopt;
  return Refusal(pieceBase, *looked.clash);
}

/// The units a size may name, as the size's refusal lists them: "K, M or G".
CString UnitsInWords() {
  std::string words;
  const std::size_t count = std::size(pieces::kSizeUnits);
  for (std::size_t i = 0; i < count; ++i) {
    //: Joins the last two of the units a size may name: "K, M or G".
    if (i > 0) words += i + 1 == count ? Texts::Tr(" or ") : ", ";
    words += static_cast<char>(pieces::kSizeUnits[i].names[0][0] - 'a' + 'A');
  }
  return CString(std::move(words));
}

/// The drop-down's texts, marked for the catalogues where the pieces layer,
/// which knows no translation, names the common sizes.
constexpr const char* kCommonSizeTexts[] = {
    Texts::N("3.5-inch floppy"), Texts::N("E-mail, 10 MB"),       Texts::N("E-mail, 25 MB"),
    Texts::N("CD-R, 700 MB"),    Texts::N("FAT32, largest file"), Texts::N("DVD, single layer"),
};
constexpr bool MarksEveryCommonSize() {
  if (std::size(kCommonSizeTexts) != std::size(pieces::kCommonSizes)) return false;
  for (std::size_t i = 0; i < std::size(kCommonSizeTexts); ++i) {
    if (std::string_view(kCommonSizeTexts[i]) != pieces::kCommonSizes[i].name) return false;
  }
  return true;
}
static_assert(MarksEveryCommonSize(), "each common size's name is marked above, in its order");

/// Whether the check file of pieceBase cannot be written at all, told at
/// once: a name with a newline, which a line cannot hold, or a folder, a
/// FIFO or a device at its name. Returns how the run ends then, else nullopt.
std::optional<RunEnd> CheckFileNameRefused(const CString& pieceBase) {
  const CString name = CheckFileNameOf(pieceBase);
  FileStatus there;
  if (pieces::FitsLine(pieces::FileNameOf(pieceBase.view())) && LookUpFile(name, &there) &&
      there.kind != FileKind::kFolder && there.kind != FileKind::kOther) {
    return std::nullopt;
  }
  return RunEnd::Failed(wsprintfA(Texts::Tr("Error creating output file %s"), name));
}

/// Before piece 1, once checkFile is made under its temporary name: an
/// existing check file is asked about as a piece is, then removed after
/// Yes, so that an older one never vouches for a mix of old and new
/// pieces; the run has changed what was there then. Returns how the run
/// ends when it may not go on, else nullopt.
std::optional<RunEnd> ClearCheckFile(const CWnd* owner, const CString& pieceBase, CheckFileWriter* checkFile) {
  const CString name = CheckFileNameOf(pieceBase);
  const RunEnd cannot = RunEnd::Failed(wsprintfA(Texts::Tr("Error creating output file %s"), name));
  FileStatus there;
  if (!LookUpFile(name, &there) || there.kind == FileKind::kFolder || there.kind == FileKind::kOther) return cannot;
  if (there.kind == FileKind::kMissing) return std::nullopt;
  if (ShowMessageBox(owner, wsprintfA(Texts::Tr("File %s alread exists, overwrite it ?"), name), Texts::Tr("Warning"),
                     MB_YESNOCANCEL) != IDYES) {
    return RunEnd::Failed();
  }
  if (!RemoveFile(name, there.identity) && errno != ENOENT) return cannot;
  checkFile->KeepUnlessCommitted();
  return std::nullopt;
}

/// The end of a run whose write into the piece name failed part way: that
/// piece, the file unfinished, is removed when it is still that file.
RunEnd FailedInPiece(const CString& name, const FileIdentity& unfinished) {
  // Its bytes cut short by the write that failed, it would pass for a
  // whole piece: it goes, when it is still the file this run made or
  // emptied.
  CloseKeptHandles();
  return RemoveFile(name, unfinished)
             ? RunEnd::Failed(wsprintfA(Texts::Tr("Removed: %s, unfinished."), name))
             : RunEnd::Failed(
                   wsprintfA(Texts::Tr("Not removed: %s, unfinished; remove it before the pieces are united."), name));
}

/// What recovery recovery pieces buy of count pieces, beside them: nothing
/// while none are asked for, or while OK would refuse them.
CString RecoveryBought(std::int64_t recovery, std::int64_t count, std::string_view separator) {
  const auto grouped = [separator](std::int64_t number) { return CString(GroupedDigits(number, separator)); };
  if (recovery == 0 || count == 0) return {};
  if (count > recovery::kMaxInputSlices) {
    //: Beside the recovery pieces, when the size makes more pieces than they can cover; %s: 32,768.
    return wsprintfA(Texts::Tr("= too many pieces for recovery pieces, %s at most"),
                     grouped(recovery::kMaxInputSlices));
  }
  if (recovery > count) return {};
  //: Beside the recovery pieces: what 1 recovery piece buys for a file of one piece.
  if (count == 1) return CString(Texts::Tr("= the 1 piece may be lost"));
  if (recovery == 1) {
    //: Beside the recovery pieces: what 1 of them buys; %s is the number of pieces.
    return wsprintfA(Texts::Tr("= any 1 of %s pieces may be lost"), grouped(count));
  }
  //: Beside the recovery pieces: what they buy; the first %s is their number, the second the pieces'.
  return wsprintfA(Texts::Tr("= any %s of %s pieces may be lost"), grouped(recovery), grouped(count));
}

/// Why recovery recovery pieces cannot be made for the pieces of size bytes
/// of a file of total bytes, in words; nullopt when they can, or when none
/// are asked for, or no piece holds a byte to lose.
std::optional<CString> RefuseRecovery(std::int64_t recovery, std::int64_t total, std::int64_t size) {
  if (recovery == 0) return std::nullopt;
  const std::int64_t count = pieces::PieceCount(total, size);
  const CString separator = Texts::Tr(",");
  const auto grouped = [&separator](std::int64_t number) { return CString(GroupedDigits(number, separator.view())); };
  switch (recovery::CheckRecovery(recovery::InputSliceCount(total, size), recovery)) {
    case recovery::Refusal::kNone:
    case recovery::Refusal::kNoSlices:  // No piece, nothing to lose.
      return std::nullopt;
    case recovery::Refusal::kTooManySlices:
      return wsprintfA(Texts::Tr("Recovery pieces can cover at most %s pieces, and this size makes %s: choose a "
                                 "larger size, or 0 recovery pieces"),
                       grouped(recovery::kMaxInputSlices), grouped(count));
    case recovery::Refusal::kTooManyRecoverySlices:
      break;
  }
  return wsprintfA(Texts::Tr("There can be no more recovery pieces than pieces: type a number from 0 up to %s"),
                   grouped(count));
}

}  // namespace

CDivideDlg::CDivideDlg(CWnd* parent) : CDialog(IDD_DIVIDE, parent) {}

CDivideDlg::~CDivideDlg() = default;

void CDivideDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS, m_wndProgress);
  DDX_Control(pDX, IDC_COMMON_SIZES, m_wndCommonSizes);
  DDX_Text(pDX, IDC_SOURCE, m_strSource);
  DDX_Text(pDX, IDC_TARGET, m_strTarget);
  DDX_Text(pDX, IDC_PIECE_SIZE, m_nPieceSize);
  DDX_Text(pDX, IDC_RECOVERY_PIECES, m_nRecoveryPieces);
}

const MessageMap& CDivideDlg::GetThisMessageMap() {
  static const MessageMap map(&CDialog::GetThisMessageMap(),
                              {
                                  ON_BN_CLICKED(IDOK, &CDivideDlg::OnOkClicked),
                                  ON_BN_CLICKED(IDC_BROWSE, &CDivideDlg::OnBrowse),
                                  ON_EN_CHANGE(IDC_PIECE_SIZE, &CDivideDlg::OnSizeChanged),
                                  ON_EN_CHANGE(IDC_SOURCE, &CDivideDlg::ShowPieceCount),
                                  ON_EN_CHANGE(IDC_RECOVERY_PIECES, &CDivideDlg::ShowPieceCount),
                                  ON_CBN_SELCHANGE(IDC_COMMON_SIZES, &CDivideDlg::OnCommonSize),
                              });
  return map;
}

bool CDivideDlg::OnInitDialog() {
  const bool focusFirst = CDialog::OnInitDialog();
  for (const pieces::CommonSize& size : pieces::kCommonSizes)
    m_wndCommonSizes.AddString(Texts::Tr(size.name));
  m_wndCommonSizes.SetCueBanner(Texts::Tr("Common sizes"));
  OnSizeChanged();
  DragAcceptFiles();
  return focusFirst;
}

void CDivideDlg::OnSizeChanged() {
  CString text;
  GetDlgItem(IDC_PIECE_SIZE)->GetWindowText(text);
  const std::optional<std::int64_t> size = pieces::PieceSizeFromText(text.view());
  int shown = -1;
  for (int i = 0; i < static_cast<int>(std::size(pieces::kCommonSizes)); ++i) {
    if (size == pieces::kCommonSizes[i].kb * 1024) shown = i;
  }
  m_wndCommonSizes.SetCurSel(shown);
  ShowPieceCountFor(size);
}

void CDivideDlg::OnCommonSize() {
  const int chosen = m_wndCommonSizes.GetCurSel();
  if (chosen < 0 || chosen >= static_cast<int>(std::size(pieces::kCommonSizes))) return;
  GetDlgItem(IDC_PIECE_SIZE)->SetWindowText(std::to_string(pieces::kCommonSizes[chosen].kb).c_str());
}

void CDivideDlg::ShowPieceCount() {
  CString text;
  GetDlgItem(IDC_PIECE_SIZE)->GetWindowText(text);
  ShowPieceCountFor(pieces::PieceSizeFromText(text.view()));
}

void CDivideDlg::ShowPieceCountFor(const std::optional<std::int64_t>& size) {
  FileStatus file;
  CString count;
  CString bought;
  if (size && !m_strSource.IsEmpty() && LookUpFile(m_strSource, &file) && file.kind == FileKind::kRegular) {
    //: The count beside the piece size; %s is the number, its digits grouped as below.
    const CountWords words{Texts::Tr("= %s piece"), Texts::Tr("= %s pieces"),
                           //: What groups the digits of a count by three, as in "1,748".
                           Texts::Tr(",")};
    const std::int64_t pieceCount = pieces::PieceCount(file.length, *size);
    count = PieceCountText(pieceCount, words).c_str();
    CString text;
    GetDlgItem(IDC_RECOVERY_PIECES)->GetWindowText(text);
    if (const std::optional<std::int64_t> recovery = pieces::RecoveryCountFromText(text.view())) {
      bought = RecoveryBought(*recovery, pieceCount, words.separator);
    }
  }
  GetDlgItem(IDC_PIECE_COUNT)->SetWindowText(count);
  GetDlgItem(IDC_RECOVERY_COUNT)->SetWindowText(bought);
}

void CDivideDlg::OnCancel() {
  if (m_stop.running()) {
    m_stop.Ask(*this, Texts::Tr("Stop dividing?"));
    return;
  }
  CDialog::OnCancel();
}

void CDivideDlg::OnBrowse() {
  const std::optional<CString> chosen = BrowseForFile(Texts::Tr("Open file"), m_strSource);
  if (chosen) Choose(*chosen);
}

void CDivideDlg::OnDropFiles(const std::vector<DroppedFile>& files) {
  if (const std::optional<CString> dropped = TakeDroppedFile(*this, files)) Choose(*dropped);
}

void CDivideDlg::Choose(const CString& path) {
  m_strSource = path;
  GetDlgItem(IDC_SOURCE)->SetWindowText(m_strSource);
  m_strTarget = DefaultTargetName(m_strSource);
  GetDlgItem(IDC_TARGET)->SetWindowText(m_strTarget);
}

void CDivideDlg::OnOkClicked() {
  try {
    Divide();
  } catch (const std::bad_alloc&) {
    // Whatever the run had taken is given back by now.
    ShowRunEnd(*this, RunEnd::Failed(Texts::Tr("Error allocating memory...")));
  }
}

void CDivideDlg::Divide() {
  CString text;
  GetDlgItem(IDC_TARGET)->GetWindowText(text);
  const CString pieceBase = text + "_";
  m_strTarget = pieceBase;

  GetDlgItem(IDC_PIECE_SIZE)->GetWindowText(text);
  const std::optional<std::int64_t> size = pieces::PieceSizeFromText(text.view());
  if (!size) {
    MessageBox(wsprintfA(Texts::Tr("The piece size \"%s\" cannot divide: type a number of KB, or a number with %s "
                                   "(1400, 700M, 1.5G), that makes whole bytes, 1 or more"),
                         text, UnitsInWords()),
               Texts::Tr("Error"), MB_OK);
    return;
  }
  m_nPieceSize = *size;

  GetDlgItem(IDC_RECOVERY_PIECES)->GetWindowText(text);
  const std::optional<std::int64_t> recovery = pieces::RecoveryCountFromText(text.view());
  if (!recovery) {
    MessageBox(wsprintfA(Texts::Tr("The number of recovery pieces \"%s\" cannot be used: type a whole number from 0 "
                                   "(none) up to the number of pieces"),
                         text),
               Texts::Tr("Error"), MB_OK);
    return;
  }
  m_nRecoveryPieces = *recovery;

  const CString source = m_strSource;
  FileStatus measured;
  if (!MeasureFile(source, &measured)) {
    MessageBox(wsprintfA(Texts::Tr("Sorry, error opening file %s"), source), Texts::Tr("Error"), MB_OK);
    return;
  }
  const std::int64_t total = measured.length;
  const std::int64_t count = pieces::PieceCount(total, *size);
  if (const std::optional<CString> refused = RefuseRecovery(*recovery, total, *size)) {
    MessageBox(*refused, Texts::Tr("Error"), MB_OK);
    return;
  }
  std::optional<CString> refusal;
  {
    // Until the pieces are known to be free to write, the bar shows that the
    // program is busy, and the stop is asked as during the run.
    const BusyBar busy(m_wndProgress);
    const RunStop::Running running(m_stop, *this);
    refusal = RefusePieceNames(pieceBase, count, measured.identity, *recovery, [this] { return !m_stop.AskIfAsked(); });
    m_stop.AskIfAsked();  // One asked for at the very end.
  }
  if (m_stop.stopped()) {
    ShowRunEnd(*this, StoppedDivide(pieceBase, 0, std::nullopt));
    return;
  }
  if (refusal) {
    MessageBox(*refusal, Texts::Tr("Error"), MB_OK);
    return;
  }
  const RunEnd end = RunDivide(source, pieceBase, *size, measured);
  ShowRunEnd(*this, end);
  if (end.done) m_wndProgress.SetPos(0);
}

RunEnd CDivideDlg::RunDivide(const CString& source, const CString& pieceBase, std::int64_t size,
                             const FileStatus& measured) {
  const std::int64_t total = measured.length;
  const ProgressScale scale(pieces::PieceCount(total, size));
  m_wndProgress.SetRange32(1, scale.High());
  m_wndProgress.SetPos(0);

  // Every piece is read from the file measured, which keeps its length and
  // its version to the end; and none is written into a piece made before,
  // which a name linked meanwhile may lead to.
  CopyChecks checks;
  checks.source = measured.identity;
  checks.sourceLength = total;
  checks.sourceVersion = measured.version;
  pieces::MadePieces made;
  checks.madePieces = &made;
  std::int64_t offset = 0;
  std::int64_t remaining = total;
  const RunStop::Running running(m_stop, *this);
  // Before piece 1, the check file under its temporary name: a name it
  // cannot have fails now, and until the check file takes its name it
  // marks these pieces as a divide that did not finish. No pieces, no
  // check file.
  CheckFileWriter checkFile(pieceBase);
  // The same for the recovery set, when one is asked for: its files made
  // before piece 1, and gone unless the run goes through.
  std::optional<RecoveryFilesOut> recovery;
  if (total > 0) {
    if (const std::optional<RunEnd> refused = CheckFileNameRefused(pieceBase)) return *refused;
    if (const std::optional<CString> failed = checkFile.Create()) return RunEnd::Failed(*failed);
    if (const std::optional<RunEnd> refused = ClearCheckFile(this, pieceBase, &checkFile)) return *refused;
    if (m_nRecoveryPieces > 0) {
      recovery.emplace(pieceBase, m_nRecoveryPieces);
      bool changed = false;
      bool stopped = false;
      const std::optional<RunEnd> refused = recovery->Begin(
          this, source, measured, size, [this] { return !m_stop.AskIfAsked(); }, &changed, &stopped);
      if (changed) checkFile.KeepUnlessCommitted();
      if (refused) return *refused;
      if (stopped) return StoppedDivide(pieceBase, 0, std::nullopt);
    }
  }
  pieces::PieceHash hash;
  SpeedLine speed(*GetDlgItem(IDC_SPEED), total);
  const CopyWatch watch = HashingWatch(hash, speed.Watch(recovery ? recovery->Watch(m_stop.Watch()) : m_stop.Watch()));
  ScopedHandleKeeping keeping;  // The source is opened again for every piece.
  for (std::int64_t n = 1; remaining > 0; ++n) {
    if (m_stop.AskIfAsked()) return StoppedDivide(pieceBase, n - 1, std::nullopt);
    // What the run keeps of each piece grows with them: it ends while the
    // windows still have their own memory, between two pieces.
    if (n % kPiecesPerMemoryLook == 1) AfxEnsureMemoryToSpare();
    checks.sourceUnchangedAfter = remaining <= size;
    const CString name = BuildPieceName(pieceBase, n);
    CopyFound copy;  // also the piece written, for a stop or a failure that cuts it short
    hash.Restart();
    if (recovery) recovery->BeginPiece(n);
    std::int64_t copied = -1;
    try {
      copied = CopyFileRange({.owner = this,
                              .sourcePath = source,
                              .targetPath = name,
                              .sourceOffset = offset,
                              .byteCount = size,
                              .targetRule = TargetRule::kAskToReplace,
                              .checks = checks,
                              .watch = &watch},
                             &copy);
    } catch (const std::bad_alloc&) {
      if (!copy.targetOpened) throw;
      // The piece written into when the memory ran out is cut short.
      checkFile.KeepUnlessCommitted();
      RunEnd end = FailedInPiece(name, copy.target);
      end.boxes.insert(end.boxes.begin(), {Texts::Tr("Error allocating memory..."), Texts::Tr("Error")});
      return end;
    }
    if (copy.targetOpened) checkFile.KeepUnlessCommitted();
    if (copied == -1 && m_stop.endedCopy()) return StoppedDivide(pieceBase, n - 1, copy.target);
    if (copied == -1 && copy.writeFailed) return FailedInPiece(name, copy.target);
    if (const std::optional<CString> failed = copied == -1 && recovery ? recovery->Failure() : std::nullopt) {
      // The recovery slices ended the copy: the piece is cut short.
      RunEnd end = FailedInPiece(name, copy.target);
      end.boxes.insert(end.boxes.begin(), {*failed, Texts::Tr("Error")});
      return end;
    }
    if (copied == -1 && copy.madePiece > 0) {
      return RunEnd::Failed(Refusal(pieceBase, {pieces::Clash::Kind::kOneFile, n, copy.madePiece}));
    }
    if (copied == -1) return RunEnd::Failed();
    made.Add({copy.target.device, copy.target.inode});
    // The source shrank while it was read: these pieces would not give it back.
    if (copied != std::min(size, remaining))
      return RunEnd::Failed(wsprintfA(Texts::Tr("Error reading file %s"), source));
    if (const std::optional<CString> failed = recovery ? recovery->EndPiece(name) : std::nullopt) {
      return RunEnd::Failed(*failed);
    }
    if (const std::optional<CString> failed = checkFile.Add(hash.Result(), name)) return RunEnd::Failed(*failed);
    offset += size;
    remaining -= size;
    m_wndProgress.SetPos(scale.Position(n));
  }
  // The recovery set takes its names before the check file, which vouches
  // for a whole set: when either cannot, neither stays.
  if (recovery) {
    if (const std::optional<RunEnd> failed = recovery->Commit()) return *failed;
  }
  if (total > 0) {
    if (const std::optional<RunEnd> failed = checkFile.Commit()) return *failed;
  }
  if (recovery) recovery->Keep();
  return RunEnd::Done(Texts::Tr("Successful"));
}

RunEnd CDivideDlg::StoppedDivide(const CString& pieceBase, std::int64_t kept,
                                 const std::optional<FileIdentity>& unfinished) {
  CString text = Texts::Tr("Dividing stopped.\n");
  if (kept == 0) {
    text += Texts::Tr("No piece was kept.");
  } else if (kept == 1) {
    text += wsprintfA(Texts::Tr("Kept: %s."), BuildPieceName(pieceBase, 1)).view();
  } else {
    text +=
        wsprintfA(Texts::Tr("Kept: %s to %s."), BuildPieceName(pieceBase, 1), BuildPieceName(pieceBase, kept)).view();
  }
  if (!unfinished) return RunEnd::Stopped(text, true);
  // The unfinished piece is one this run made or emptied after Yes: with
  // only a part of its bytes it would pass for a whole piece. Only that
  // file goes, not one put in its place meanwhile.
  const CString name = BuildPieceName(pieceBase, kept + 1);
  const bool removed = RemoveFile(name, *unfinished);
  text += "\n";
  text += (removed ? wsprintfA(Texts::Tr("Removed: %s, unfinished."), name)
                   : wsprintfA(Texts::Tr("Not removed: %s, unfinished; remove it before the pieces are united."), name))
              .view();
  return RunEnd::Stopped(text, removed);
}
