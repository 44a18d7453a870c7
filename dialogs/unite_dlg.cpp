#include "dialogs/unite_dlg.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <string>

#include "dialogs/check_files.h"
#include "dialogs/dialog_files.h"
#include "dialogs/progress_scale.h"
#include "dialogs/speed_line.h"
#include "engine/copy_range.h"
#include "engine/piece_names.h"
#include "framework/button.h"
#include "framework/memory.h"
#include "pieces/names.h"
#include "res/resource.h"
#include "text/format.h"
#include "text/texts.h"

using namespace winfile;

namespace {

/// Pieces seen between two looks at the memory left.
constexpr std::int64_t kPiecesPerMemoryLook = 1024;

}  // namespace

CUniteDlg::CUniteDlg(CWnd* parent) : CDialog(IDD_UNITE, parent) {}

CUniteDlg::~CUniteDlg() = default;

void CUniteDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS, m_wndProgress);
  DDX_Text(pDX, IDC_SOURCE, m_strSource);
  DDX_Text(pDX, IDC_TARGET, m_strTarget);
}

const MessageMap& CUniteDlg::GetThisMessageMap() {
  static const MessageMap map(&CDialog::GetThisMessageMap(), {
                                                                 ON_BN_CLICKED(IDOK, &CUniteDlg::OnOkClicked),
                                                                 ON_BN_CLICKED(IDC_BROWSE, &CUniteDlg::OnBrowse),
                                                             });
  return map;
}

void CUniteDlg::OnCancel() {
  if (m_stop.running()) {
    m_stop.Ask(*this, Texts::Tr("Stop uniting?"));
    return;
  }
  CDialog::OnCancel();
}

void CUniteDlg::OnBrowse() {
  const std::optional<CString> chosen = BrowseForFile(Texts::Tr("Select file"), m_strSource);
  if (chosen) Choose(*chosen);
}

bool CUniteDlg::OnInitDialog() {
  const bool focus = CDialog::OnInitDialog();
  DragAcceptFiles();
  OfferRemoval();
  return focus;
}

void CUniteDlg::OnDropFiles(const std::vector<DroppedFile>& files) {
  if (const std::optional<CString> dropped = TakeDroppedFile(*this, files)) Choose(*dropped);
}

void CUniteDlg::Choose(const CString& path) {
  m_strSource = path;
  GetDlgItem(IDC_SOURCE)->SetWindowText(m_strSource);
  GetDlgItem(IDC_TARGET)->SetWindowText(DefaultTargetName(m_strSource));
  OfferRemoval();
}

namespace {

/// The piece base of the chosen file: a chosen check file stands for its pieces.
CString PieceBaseOfChosen(const CString& chosen) {
  const std::optional<std::string> ofCheckFile = pieces::PieceBaseOfCheckFile(chosen.view());
  return ofCheckFile ? CString(*ofCheckFile) : PieceBaseFromName(chosen);
}

}  // namespace

void CUniteDlg::OfferRemoval() {
  try {
    CString chosen;
    GetDlgItem(IDC_SOURCE)->GetWindowText(chosen);
    FileStatus check;
    // Only a check file can tell that the output holds every piece whole.
    const bool offered = !chosen.IsEmpty() && LookUpFile(CheckFileNameOf(PieceBaseOfChosen(chosen)), &check) &&
                         check.kind == FileKind::kRegular;
    if (!offered) CheckDlgButton(IDC_REMOVE_PIECES, BST_UNCHECKED);
    GetDlgItem(IDC_REMOVE_PIECES)->EnableWindow(offered);
  } catch (const std::bad_alloc&) {
    // No memory left to look, as after a run that found none: the box stays
    // as it was, and a unite without the check file removes nothing.
  }
}

namespace {

/// What looking at piece n found.
enum class Piece {
  kPiece,       ///< a regular file that may be read: *status tells which
  kMissing,     ///< nothing there, or a name the file system cannot hold: the pieces end
  kUnreadable,  ///< there, but it will not open for reading: "Error opening file %s"
};

Piece LookAtPiece(const CString& name, FileStatus* status) {
  if (!LookUpFile(name, status, true)) return Piece::kUnreadable;  // There, as far as can be told.
  if (status->kind == FileKind::kMissing) return Piece::kMissing;
  return status->kind == FileKind::kRegular && status->readable ? Piece::kPiece : Piece::kUnreadable;
}

/// The refusal of the piece name, found as piece, when it is the output
/// (found as existing) itself; nullopt when it is not.
std::optional<RunEnd> RefusedAsTheOutput(const CString& output, const FileStatus& existing, const CString& name,
                                         const FileStatus& piece) {
  if (existing.kind != FileKind::kRegular || piece.identity != existing.identity) return std::nullopt;
  return RunEnd{
      false,
      {{wsprintfA(Texts::Tr("The output %s is the piece %s itself: choose another output file"), output, name),
        Texts::Tr("Error")}}};
}

/// The regular files among setFiles, as they are now.
std::vector<SeenFile> LookAtRecoveryFiles(const std::vector<CString>& setFiles) {
  std::vector<SeenFile> seen;
  for (const CString& path : setFiles) {
    FileStatus status;
    if (LookUpFile(path, &status) && status.kind == FileKind::kRegular) {
      seen.push_back({path, status.identity, status.version});
    }
  }
  return seen;
}

/// Whether one of the pieces that the listing found is numbered above
/// number: an entry of that very name, or one that the file system takes
/// for it.
bool PieceAbove(const CString& pieceBase, const pieces::ListedPieces& listed, std::int64_t number) {
  if (listed.ExactAbove(number)) return true;
  const std::vector<std::int64_t>& folded = listed.folded();
  return std::any_of(std::upper_bound(folded.begin(), folded.end(), number), folded.end(), [&](std::int64_t n) {
    FileStatus there;
    return LookUpFile(BuildPieceName(pieceBase, n), &there) && there.kind != FileKind::kMissing;
  });
}

}  // namespace

void CUniteDlg::OnOkClicked() {
  try {
    Unite();
    // The set may have gone, or its check file: then it is no longer offered.
    if (IsDlgButtonChecked(IDC_REMOVE_PIECES) == BST_CHECKED) OfferRemoval();
  } catch (const std::bad_alloc&) {
    // Before the run: whatever the count had taken is given back by now.
    ShowRunEnd(*this, RunEnd::Failed(Texts::Tr("Error allocating memory...")));
  }
}

void CUniteDlg::Unite() {
  // A run begins only while the windows have their own memory beside it.
  AfxEnsureMemoryToSpare();
  CString chosen;
  GetDlgItem(IDC_SOURCE)->GetWindowText(chosen);
  const CString pieceBase = PieceBaseOfChosen(chosen);
  const bool removeSet =
      GetDlgItem(IDC_REMOVE_PIECES)->IsWindowEnabled() && IsDlgButtonChecked(IDC_REMOVE_PIECES) == BST_CHECKED;
  CString output;
  GetDlgItem(IDC_TARGET)->GetWindowText(output);

  // An output named as a piece of this run would be united into itself.
  if (PieceNumberOf(output, pieceBase)) {
    MessageBox(wsprintfA(Texts::Tr("The output %s is the piece %s itself: choose another output file"), output, output),
               Texts::Tr("Error"), MB_OK);
    return;
  }
  const CString checkName = CheckFileNameOf(pieceBase);
  // Nor may it take the place of what vouches for the pieces.
  const CString notTheCheckFile =
      wsprintfA(Texts::Tr("The output %s is the check file of these pieces: choose another output file"), output);
  if (output == checkName) {
    MessageBox(notTheCheckFile, Texts::Tr("Error"), MB_OK);
    return;
  }
  FileStatus existing;
  if (!LookUpFile(output, &existing) || existing.kind == FileKind::kFolder || existing.kind == FileKind::kOther) {
    ReportFailure(*this, wsprintfA(Texts::Tr("Error creating output file %s"), output));
    return;
  }
  CheckFileIn check;
  Counted counted;
  // The files of a recovery set beside the pieces, which may rebuild
  // listed pieces missing or damaged; the pieces missing then.
  std::vector<CString> setFiles;
  std::vector<std::int64_t> missing;
  // Those files as the unite found them, when the set is to go.
  std::vector<SeenFile> recoveryFiles;
  {
    // Until the count is known, the bar shows that the program is busy, and
    // the stop is asked as during the run.
    const BusyBar busy(m_wndProgress);
    const RunStop::Running running(m_stop, *this);
    check = ReadCheckFile(pieceBase, [this] { return !m_stop.AskIfAsked(); });
    const bool listed = check.status == CheckFileIn::Status::kListed;
    if (check.status == CheckFileIn::Status::kFailed) {
      counted.refused = RunEnd::Failed(check.failure);
    } else if (m_stop.stopped()) {
    } else if (listed && existing.kind == FileKind::kRegular && existing.identity == check.identity) {
      counted.refused = RunEnd{false, {{notTheCheckFile, Texts::Tr("Error")}}};
    } else if (const std::optional<CString> mark =
                   listed ? std::nullopt : UnfinishedDivideMark(pieceBase, [this] { return !m_stop.AskIfAsked(); })) {
      // Without its check file, what a divide that ended early left is no set.
      counted.refused = RunEnd::Failed(
          wsprintfA(Texts::Tr("The divide into these pieces did not finish: %s is left from it. Divide the file "
                              "again, or remove that file to unite the pieces unchecked."),
                    *mark));
    } else if (!m_stop.stopped()) {
      if (listed) setFiles = RecoverySetFiles(pieceBase, [this] { return !m_stop.AskIfAsked(); });
      if (removeSet) recoveryFiles = LookAtRecoveryFiles(setFiles);
      counted =
          listed ? CountListedPieces(pieceBase, output, existing, *check.listed, setFiles.empty() ? nullptr : &missing)
                 : CountPieces(pieceBase, chosen, output, existing);
    }
    m_stop.AskIfAsked();  // One asked for at the very end.
  }
  const bool listed = check.status == CheckFileIn::Status::kListed;
  if (m_stop.stopped()) {
    ShowRunEnd(*this, StoppedUnite(output, std::nullopt));
    return;
  }
  if (counted.refused) {
    ShowRunEnd(*this, *counted.refused);
    return;
  }
  const std::int64_t count = counted.count;
  if (!listed && MessageBox(Texts::Tr("There is no check file beside these pieces, so a missing or changed piece "
                                      "would go unseen. Unite them anyway?"),
                            Texts::Tr("Warning"), MB_YESNO) != IDYES) {
    return;
  }

  // Listed pieces missing: rebuilt first, or the uniting cannot be.
  std::optional<Rebuild> rebuild;
  if (!missing.empty()) {
    rebuild.emplace(RebuildPieces(pieceBase, output, check, setFiles, missing, 0));
    switch (rebuild->outcome) {
      case Rebuild::Outcome::kRebuilt:
        break;
      case Rebuild::Outcome::kNoSet:
        ShowRunEnd(*this, RunEnd::Failed(wsprintfA(Texts::Tr("Error opening file %s"),
                                                   BuildPieceName(pieceBase, missing.front()))));
        return;
      case Rebuild::Outcome::kDeclined:
        return;
      case Rebuild::Outcome::kStopped:
        ShowRunEnd(*this, StoppedUnite(output, std::nullopt));
        return;
      case Rebuild::Outcome::kFailed:
        ShowRunEnd(*this, *rebuild->end);
        return;
    }
  }

  std::optional<FileStatus> confirmed;
  if (existing.kind == FileKind::kRegular) {
    if (MessageBox(wsprintfA(Texts::Tr("File %s alread exists, overwrite it ?"), output), Texts::Tr("Warning"),
                   MB_YESNOCANCEL) != IDYES) {
      return;
    }
    confirmed = existing;
  }
  RunEnd end;
  for (;;) {
    std::int64_t damaged = 0;
    end = RunUnite(pieceBase, output, count, counted.measured ? counted.bytes : -1, confirmed,
                   listed ? &check : nullptr, removeSet, rebuild ? &rebuild->rebuilt : nullptr,
                   setFiles.empty() ? nullptr : &damaged, recoveryFiles);
    if (damaged == 0) break;
    // A piece that does not match its line: the recovery pieces rebuild it
    // and every other one lost, and the uniting begins again.
    std::vector<std::int64_t> lost = rebuild ? rebuild->lost : std::vector<std::int64_t>{};
    lost.push_back(damaged);
    Rebuild again = RebuildPieces(pieceBase, output, check, setFiles, lost, damaged - 1);
    FileStatus written;
    const bool ours = LookUpFile(output, &written) && written.kind == FileKind::kRegular;
    if (again.outcome == Rebuild::Outcome::kStopped) {
      end = StoppedUnite(output, ours ? std::optional(written.identity) : std::nullopt);
      break;
    }
    if (again.outcome == Rebuild::Outcome::kFailed) {
      // Nothing of it is kept: the output holds only a part of the pieces.
      end = *again.end;
      if (ours) {
        CloseKeptHandles();
        end.boxes.insert(end.boxes.begin() + 1,
                         {RemoveFile(output, written.identity)
                              ? wsprintfA(Texts::Tr("Removed: %s, which held only a part of the pieces."), output)
                              : wsprintfA(Texts::Tr("Not removed: %s, which holds only a part of the pieces; remove it "
                                                    "yourself."),
                                          output),
                          Texts::Tr("Error")});
      }
      break;
    }
    if (again.outcome != Rebuild::Outcome::kRebuilt || !ours) break;
    rebuild.emplace(std::move(again));
    confirmed = written;  // The run's own output, begun anew.
  }
  ShowRunEnd(*this, end);
  if (end.done) m_wndProgress.SetPos(0);
}

Rebuild CUniteDlg::RebuildPieces(const CString& pieceBase, const CString& output, const CheckFileIn& check,
                                 const std::vector<CString>& setFiles, std::vector<std::int64_t> lost,
                                 std::int64_t checkedUpTo) {
  const BusyBar busy(m_wndProgress);
  const RunStop::Running running(m_stop, *this);
  const pieces::ListedDigests& listed = *check.listed;
  Rebuild rebuild = RebuildLostPieces({.owner = this,
                                       .pieceBase = pieceBase,
                                       .output = output,
                                       .count = listed.count(),
                                       .digest = [&listed](std::int64_t n) { return listed[n]; },
                                       .lost = std::move(lost),
                                       .checkedUpTo = checkedUpTo,
                                       .goOn = [this] { return !m_stop.AskIfAsked(); }},
                                      setFiles);
  m_stop.AskIfAsked();  // One asked for at the very end.
  if (m_stop.stopped() && rebuild.outcome != Rebuild::Outcome::kStopped) {
    rebuild.rebuilt.Clear();
    rebuild.outcome = Rebuild::Outcome::kStopped;
  }
  return rebuild;
}

CUniteDlg::Counted CUniteDlg::CountPieces(const CString& pieceBase, const CString& chosen, const CString& output,
                                          const FileStatus& existing) {
  // A name the listing does not hold is missing: not there when it was
  // made, nor a name its file system can hold.
  const auto goOn = [this] { return !m_stop.AskIfAsked(); };
  pieces::ListedPieces inFolder;
  const bool folderListed = ListPieces(pieceBase, std::numeric_limits<std::int64_t>::max(), &inFolder, goOn);
  Counted counted;
  std::int64_t& count = counted.count;
  while (goOn()) {
    if (folderListed && !inFolder.Has(count + 1)) break;
    const CString name = BuildPieceName(pieceBase, count + 1);
    FileStatus piece;
    const Piece found = LookAtPiece(name, &piece);
    if (found == Piece::kMissing) break;
    // A piece that is there but cannot be read would leave a hole in the output.
    if (found == Piece::kUnreadable) {
      counted.refused = RunEnd::Failed(wsprintfA(Texts::Tr("Error opening file %s"), name));
      return counted;
    }
    counted.refused = RefusedAsTheOutput(output, existing, name, piece);
    if (counted.refused) return counted;
    counted.bytes += piece.length;
    ++count;
  }
  if (m_stop.stopped()) return counted;
  // Without piece 1, or without the pieces up to the chosen one, the output
  // could never be the divided file.
  const std::optional<std::int64_t> number = PieceNumberOf(chosen, pieceBase);
  // A gap: the pieces go on past the missing one, which the output would lack.
  if (count == 0 || (number && *number > count) || (folderListed && PieceAbove(pieceBase, inFolder, count + 1))) {
    counted.refused =
        RunEnd::Failed(wsprintfA(Texts::Tr("Error opening file %s"), BuildPieceName(pieceBase, count + 1)));
  }
  return counted;
}

CUniteDlg::Counted CUniteDlg::CountListedPieces(const CString& pieceBase, const CString& output,
                                                const FileStatus& existing, const pieces::ListedDigests& listed,
                                                std::vector<std::int64_t>* missing) {
  const auto goOn = [this] { return !m_stop.AskIfAsked(); };
  Counted counted;
  counted.count = listed.count();
  // An output that is there is emptied before piece 1: every piece is
  // looked at before that, so that none goes with it. A new output can be
  // none of them: the one listing of the folder tells which are there, and
  // the copy's open of each tells one that cannot be read, with the same
  // box; the copy never writes into its own source (by their handles).
  pieces::ListedPieces inFolder;
  const bool folderListed =
      existing.kind != FileKind::kRegular && ListPieces(pieceBase, counted.count, &inFolder, goOn);
  const std::vector<std::int64_t>& folded = inFolder.folded();
  for (std::int64_t n = 1; n <= counted.count && !counted.refused && goOn(); ++n) {
    // Named so byte for byte: there when listed.
    if (folderListed && inFolder.Has(n) && !std::binary_search(folded.begin(), folded.end(), n)) {
      counted.measured = false;
      continue;
    }
    const CString name = BuildPieceName(pieceBase, n);
    FileStatus piece;
    // A listed piece that is not there, or cannot be read, leaves the set
    // incomplete, unless the recovery pieces rebuild it.
    if ((folderListed && !inFolder.Has(n)) || LookAtPiece(name, &piece) != Piece::kPiece) {
      if (missing) {
        missing->push_back(n);
      } else {
        counted.refused = RunEnd::Failed(wsprintfA(Texts::Tr("Error opening file %s"), name));
      }
    } else {
      counted.refused = RefusedAsTheOutput(output, existing, name, piece);
      counted.bytes += piece.length;
    }
  }
  return counted;
}

std::optional<FileStatus> CUniteDlg::EmptyConfirmedOutput(const CString& output, const FileStatus& existing) {
  FileStatus emptied;
  const HFILE file = OpenRegularFile(output, OF_WRITE, &emptied);
  // Only the file the question was about is emptied.
  const bool ok = file > 0 && emptied.identity == existing.identity && SetFileLength(file, 0);
  FileStatus after;  // The version after the emptying, for piece 1 to find.
  if ((file > 0 && _lclose(file) == HFILE_ERROR) || !ok || !LookUpFile(output, &after) ||
      after.identity != emptied.identity) {
    return std::nullopt;
  }
  return after;
}

RunEnd CUniteDlg::RunUnite(const CString& pieceBase, const CString& output, std::int64_t count, std::int64_t bytes,
                           const std::optional<FileStatus>& confirmed, const CheckFileIn* check, bool removeSet,
                           const RebuiltPieces* rebuilt, std::int64_t* damaged,
                           const std::vector<SeenFile>& recoveryFiles) {
  const ProgressScale scale(count);
  m_wndProgress.SetRange32(1, scale.High());
  m_wndProgress.SetPos(0);
  // From the emptying of a confirmed output on, the run goes.
  const RunStop::Running running(m_stop, *this);
  std::optional<FileStatus> emptied;
  if (confirmed) {
    emptied = EmptyConfirmedOutput(output, *confirmed);
    if (!emptied) return RunEnd::Failed(wsprintfA(Texts::Tr("Error creating output file %s"), output));
  }

  // Piece 1 goes into a new output, or into the confirmed one once emptied;
  // every later piece into that same file, right behind the one before, as
  // this run left it. Each piece is as it was opened when its copy ends.
  TargetRule rule = TargetRule::kNew;
  CopyChecks checks;
  checks.sourceUnchangedAfter = true;
  checks.targetVersionAfter = true;
  if (emptied) {
    rule = TargetRule::kSame;
    checks.target = emptied->identity;
    checks.targetVersion = emptied->version;
  }
  // The output this run has written into, or emptied: the one file a stop removes.
  const auto written = [&]() -> std::optional<FileIdentity> {
    if (rule != TargetRule::kSame) return std::nullopt;
    return checks.target;
  };
  const pieces::ListedDigests* listed = check ? &*check->listed : nullptr;
  // The end tells whether each piece was checked.
  CString told = Texts::Tr("Uniting files finished...");
  told += "\n";
  told += check ? wsprintfA(Texts::Tr("Every piece matched its line in the check file %s."), check->name).view()
                : std::string_view(Texts::Tr("The pieces were not checked: there was no check file beside them."));
  if (rebuilt && !rebuilt->numbers().empty()) {
    told += "\n";
    told += RebuiltWords(pieceBase, rebuilt->numbers()).view();
  }
  // Asked to remove a set that has lost its check file since it was chosen.
  if (removeSet && !check) {
    told += "\n";
    told +=
        wsprintfA(Texts::Tr("Nothing was removed: the pieces had no check file to check %s against."), output).view();
  }
  const RunEnd finished = RunEnd::Done(told);
  // The pieces as they were read, when the set is to go once it is united.
  std::optional<SeenPieces> seen;
  if (removeSet && check) seen.emplace();
  std::int64_t offset = 0;
  pieces::PieceHash hash;
  SpeedLine speed(*GetDlgItem(IDC_SPEED), std::max<std::int64_t>(bytes, 0));
  const CopyWatch watch = listed ? HashingWatch(hash, speed.Watch(m_stop.Watch())) : speed.Watch(m_stop.Watch());
  ScopedHandleKeeping keeping;  // The output is opened again for every piece.
  // No memory left: the output goes, as it holds only a part of the pieces.
  try {
    for (std::int64_t n = 1;; ++n) {
      if (m_stop.AskIfAsked()) return StoppedUnite(output, written());
      const CString name = BuildPieceName(pieceBase, n);
      // A check file's pieces are exactly those it lists: a later one is stale.
      if (listed && n > count && seen) break;
      if (listed && n > count) return finished;
      if (n > count) {
        // Past the count, the pieces go on as long as they are there.
        FileStatus piece;
        const Piece found = LookAtPiece(name, &piece);
        if (found == Piece::kMissing) return finished;
        if (found == Piece::kUnreadable) return RunEnd::Failed(wsprintfA(Texts::Tr("Error opening file %s"), name));
      }
      CopyFound copy;
      hash.Restart();
      // A piece rebuilt from the recovery pieces comes from its own file.
      const CString* const from = rebuilt ? rebuilt->FileOf(n) : nullptr;
      const std::int64_t copied = CopyFileRange({.sourcePath = from ? *from : name,
                                                 .targetPath = output,
                                                 .targetOffset = offset,
                                                 .targetRule = rule,
                                                 .checks = checks,
                                                 .watch = &watch},
                                                &copy);
      if (copied == -1 && m_stop.endedCopy()) return StoppedUnite(output, copy.target);
      if (copied == -1 && copy.writeFailed) return FailedWriting(output, copy.target);
      if (copied == -1) return RunEnd::Failed();
      // The piece changed while it was read: the next one would land in the wrong place.
      if (copied != copy.sourceLength) return RunEnd::Failed(wsprintfA(Texts::Tr("Error reading file %s"), name));
      // Not the bytes the check file vouches for: changed, cut short or grown.
      if (listed && hash.Result() != (*listed)[n]) {
        if (damaged) *damaged = n;
        return RunEnd::Failed(wsprintfA(Texts::Tr("Piece %s does not match its line in %s"), name, check->name));
      }
      rule = TargetRule::kSame;
      checks.target = copy.target;
      checks.targetVersion = copy.targetVersion;
      offset += copied;
      // The pieces of a set but the last have the length of piece 1.
      if (n == 1 && bytes < 0) speed.Expect(copied * count);
      if (seen) {
        seen->Add(copy.source, copy.sourceVersion);
        if (n % kPiecesPerMemoryLook == 1) AfxEnsureMemoryToSpare();
      }
      m_wndProgress.SetPos(scale.Position(n));
    }
  } catch (const std::bad_alloc&) {
    return FailedAllocating(output, written());
  }
  // United whole: from here on the output stays, whatever happens to the set.
  // The pieces rebuilt are not those of the set: it stays as it was found,
  // for its owner to repair.
  if (rebuilt && !rebuilt->numbers().empty()) {
    return RunEnd{true,
                  {{told + "\n" +
                        Texts::Tr("Nothing was removed: pieces were rebuilt from the recovery pieces, so the set stays "
                                  "as it was found."),
                    Texts::Tr("Warning")}}};
  }
  return RemoveUnitedSet(pieceBase, {output, checks.target, checks.targetVersion.value_or(FileVersion{})}, *seen,
                         *check, recoveryFiles, offset, told, speed);
}

namespace {

/// The files, by their paths: "a, b, c".
CString JoinedNames(const std::vector<CString>& paths) {
  std::string names;
  for (const CString& path : paths) {
    if (!names.empty()) names += ", ";
    names += path.view();
  }
  return CString(std::move(names));
}

/// The recovery files that went, in their order: each one, or of three
/// and more volumes the first and the last ("p.par2, p.vol000+001.par2 to
/// p.vol009+001.par2"); a volume that stayed between them is named as kept.
CString RecoveryNames(const CString& pieceBase, const std::vector<SeenFile>& files) {
  std::vector<CString> paths;
  for (const SeenFile& file : files)
    paths.push_back(file.path);
  const auto volume = std::find_if(paths.begin(), paths.end(), [&](const CString& path) {
    return pieces::IsRecoveryVolumeOf(pieces::FileNameOf(path.view()), pieceBase.view());
  });
  const auto volumes = paths.end() - volume;
  if (volumes < 3) return JoinedNames(paths);
  CString names = JoinedNames(std::vector<CString>(paths.begin(), volume + 1));
  return wsprintfA(Texts::Tr("%s to %s"), names, paths.back());
}

/// Why removal stopped at its culprit, once files of the set went.
CString NotRemovedWords(const Removal& removal) {
  return removal.why == Removal::Why::kChanged
             ? wsprintfA(Texts::Tr("Not removed: %s, which changed after it was united, nor the files of the set "
                                   "after it; remove them yourself."),
                         removal.culprit)
             : wsprintfA(Texts::Tr("Not removed: %s, which could not be removed, nor the files of the set after it; "
                                   "remove them yourself."),
                         removal.culprit);
}

}  // namespace

RunEnd CUniteDlg::RemoveUnitedSet(const CString& pieceBase, const SeenFile& output, const SeenPieces& pieces,
                                  const CheckFileIn& check, const std::vector<SeenFile>& recoveryFiles,
                                  std::int64_t bytes, const CString& finished, SpeedLine& speed) {
  const char* const nothing = Texts::Tr("Nothing was removed: %s changed after it was united.");
  const auto ended = [&](const CString& text, const char* caption) {
    return RunEnd{true, {{finished + "\n" + text.view(), caption}}};
  };
  const auto keptAll = [&](const CString& why) { return ended(why, Texts::Tr("Warning")); };
  OutputCheck checked;
  RecoveryFilesSeen recovery;
  try {
    // The read-back has no steps to count: the bar is busy, the line tells
    // how fast it reads.
    const BusyBar busy(m_wndProgress);
    speed.Restart(bytes);
    const CopyWatch watch = speed.Watch(m_stop.Watch());
    checked = CheckUnitedOutput(output, pieceBase, pieces, *check.listed, &watch);
    // Then which of the recovery files hold the set of these pieces.
    if (checked.result == OutputCheck::Result::kWhole && !recoveryFiles.empty()) {
      const pieces::ListedDigests& listed = *check.listed;
      recovery = SeeRecoveryFiles(
          pieceBase, pieces.count(), [&listed](std::int64_t n) { return listed[n]; }, recoveryFiles,
          [this] { return !m_stop.AskIfAsked(); });
    }
  } catch (const std::bad_alloc&) {
    return keptAll(
        wsprintfA(Texts::Tr("Nothing was removed: there was not memory enough to read %s back."), output.path));
  }
  const CString stopped = wsprintfA(Texts::Tr("Nothing was removed: the check of %s was stopped."), output.path);
  switch (checked.result) {
    case OutputCheck::Result::kWhole:
      if (recovery.result == RecoveryFilesSeen::Result::kChanged) return keptAll(wsprintfA(nothing, recovery.culprit));
      // A stop asked while the last block was read is heard before anything goes.
      if (recovery.result == RecoveryFilesSeen::Result::kStopped || m_stop.AskIfAsked()) return keptAll(stopped);
      break;
    case OutputCheck::Result::kNotDurable:
      return keptAll(
          wsprintfA(Texts::Tr("Nothing was removed: %s could not be written to the disk for sure."), output.path));
    case OutputCheck::Result::kChanged:
      return keptAll(wsprintfA(nothing, output.path));
    case OutputCheck::Result::kUnreadable:
      return keptAll(
          wsprintfA(Texts::Tr("Nothing was removed: %s could not be read back from the disk."), output.path));
    case OutputCheck::Result::kDiffers:
      return keptAll(wsprintfA(
          Texts::Tr("Nothing was removed: read back from the disk, %s does not hold %s as its line in %s says."),
          output.path, BuildPieceName(pieceBase, checked.piece), check.name));
    case OutputCheck::Result::kPieceChanged:
      return keptAll(wsprintfA(nothing, BuildPieceName(pieceBase, checked.piece)));
    case OutputCheck::Result::kStopped:
      return keptAll(stopped);
  }
  Removal removal;
  try {
    removal =
        RemoveSeenSet(output, pieceBase, pieces, {check.name, check.identity, check.version}, recovery.ofThePieces);
  } catch (const std::bad_alloc&) {
    // Not even a name could be made: what went cannot be told.
    return ended(Texts::Tr("Error allocating memory..."), Texts::Tr("Error"));
  }
  const CString first = BuildPieceName(pieceBase, 1);
  // The pieces and the check file went: said as a whole set's removal, then
  // the recovery files that went after them, and those that stay.
  const std::int64_t pieceFiles = pieces.count() + 1;
  CString gone;
  if (removal.removed >= pieceFiles) {
    const CString last = BuildPieceName(pieceBase, pieces.count());
    gone = pieces.count() == 1
               ? wsprintfA(Texts::Tr("Read back from the disk, %s matched every line. Removed: %s and the "
                                     "check file %s."),
                           output.path, first, check.name)
               : wsprintfA(Texts::Tr("Read back from the disk, %s matched every line. Removed: %s to %s and the "
                                     "check file %s."),
                           output.path, first, last, check.name);
    const std::vector<SeenFile> went(recovery.ofThePieces.begin(),
                                     recovery.ofThePieces.begin() + (removal.removed - pieceFiles));
    if (!went.empty()) {
      gone += "\n";
      gone += wsprintfA(Texts::Tr("Also removed, of the recovery set: %s."), RecoveryNames(pieceBase, went)).view();
    }
    if (!recovery.others.empty()) {
      gone += "\n";
      gone += wsprintfA(Texts::Tr("Kept, as no whole file of the recovery set of these pieces: %s."),
                        JoinedNames(recovery.others))
                  .view();
    }
  }
  if (removal.why == Removal::Why::kNone) return ended(gone, Texts::Tr("Information"));
  if (removal.removed >= pieceFiles) {
    // Past the pieces and the check file, one recovery file would not go.
    gone += "\n";
    gone += NotRemovedWords(removal).view();
    return ended(gone, Texts::Tr("Error"));
  }
  if (removal.removed == 0) {
    return keptAll(removal.why == Removal::Why::kChanged
                       ? wsprintfA(nothing, removal.culprit)
                       : wsprintfA(Texts::Tr("Nothing was removed: %s could not be removed."), removal.culprit));
  }
  // Some went, then one would not: what is left is no whole set.
  const CString last = BuildPieceName(pieceBase, removal.removed);
  CString text = removal.removed == 1 ? wsprintfA(Texts::Tr("Removed: %s."), first)
                                      : wsprintfA(Texts::Tr("Removed: %s to %s."), first, last);
  text += "\n";
  text += NotRemovedWords(removal).view();
  return ended(text, Texts::Tr("Error"));
}

RunEnd CUniteDlg::FailedAllocating(const CString& output, const std::optional<FileIdentity>& written) {
  RunEnd end = RunEnd::Failed(Texts::Tr("Error allocating memory..."));
  if (!written) return end;
  CloseKeptHandles();
  end.boxes.insert(
      end.boxes.begin() + 1,
      {RemoveFile(output, *written)
           ? wsprintfA(Texts::Tr("Removed: %s, which held only a part of the pieces."), output)
           : wsprintfA(Texts::Tr("Not removed: %s, which holds only a part of the pieces; remove it yourself."),
                       output),
       Texts::Tr("Error")});
  return end;
}

RunEnd CUniteDlg::FailedWriting(const CString& output, const FileIdentity& written) {
  // Not a descriptor of it stays open behind the name that goes.
  CloseKeptHandles();
  return RemoveFile(output, written)
             ? RunEnd::Failed(wsprintfA(Texts::Tr("Removed: %s, which held only a part of the pieces."), output))
             : RunEnd::Failed(wsprintfA(
                   Texts::Tr("Not removed: %s, which holds only a part of the pieces; remove it yourself."), output));
}

RunEnd CUniteDlg::StoppedUnite(const CString& output, const std::optional<FileIdentity>& written) {
  if (!written)
    return RunEnd::Stopped(Texts::Tr("Uniting stopped.\nNo output was written; the pieces are untouched."), true);
  // Not a descriptor of it stays open behind the name that goes.
  CloseKeptHandles();
  const bool removed = RemoveFile(output, *written);
  return RunEnd::Stopped(
      removed
          ? wsprintfA(Texts::Tr("Uniting stopped.\nRemoved: %s, which held only a part of the pieces.\nThe pieces are "
                                "untouched."),
                      output)
          : wsprintfA(Texts::Tr("Uniting stopped.\nNot removed: %s, which holds only a part of the pieces; remove it "
                                "yourself.\nThe pieces are untouched."),
                      output),
      removed);
}
