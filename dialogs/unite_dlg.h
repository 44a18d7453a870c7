// The "Unite File" dialog: joins numbered pieces back into one file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "dialogs/check_file_reading.h"
#include "dialogs/dialog_files.h"
#include "dialogs/piece_repair.h"
#include "dialogs/run_stop.h"
#include "dialogs/set_removal.h"
#include "dialogs/speed_line.h"
#include "framework/dialog.h"
#include "framework/progress.h"
#include "winfile/winfile.h"

class CUniteDlg : public CDialog {
 public:
  explicit CUniteDlg(CWnd* parent = nullptr);
  ~CUniteDlg() override;

  CProgressCtrl m_wndProgress;
  CString m_strSource;  ///< the piece last chosen with Browse
  CString m_strTarget;  ///< the output field's text when the dialog opens

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  /// Close, Esc, the close box: while a run goes, asks whether to stop it;
  /// else ends the dialog.
  void OnCancel() override;
  /// OK: copies piece 1, 2, 3, … into the output until a piece is missing
  /// (Unite); when no memory is left, says so ("Error allocating memory...").
  void OnOkClicked();
  /// What OK does.
  void Unite();
  /// Accepts dropped files.
  bool OnInitDialog() override;
  /// A file dropped on the dialog is chosen as Browse... chooses it; any
  /// other drop is refused with a box.
  void OnDropFiles(const std::vector<DroppedFile>& files) override;
  /// Takes path as the chosen file, as Browse... takes it.
  void Choose(const CString& path);
  /// Offers "Remove the pieces after uniting" only while the set of the
  /// chosen file has a check file; else it is cleared and disabled.
  void OfferRemoval();
  /// Browse...: chooses a piece and proposes the output.
  void OnBrowse();
  /// The pieces to unite: their count, or how the run ends before any.
  struct Counted {
    std::int64_t count = 0;
    std::int64_t bytes = 0;         ///< their lengths together, as counted
    bool measured = true;           ///< false when not every piece was looked at: bytes does not tell
    std::optional<RunEnd> refused;  ///< why no uniting can start
  };
  /// Counts the consecutive pieces of pieceBase from piece 1, none of them
  /// the output (existing, when it exists): refused among others for a
  /// gap, when a piece numbered above the first missing one is there. Only
  /// the names that one listing of the folder may hold are looked up; all
  /// from piece 1 until one is missing when it cannot be listed. A stop
  /// asked for meanwhile is asked at each entry and each piece, and ends it.
  Counted CountPieces(const CString& pieceBase, const CString& chosen, const CString& output,
                      const winfile::FileStatus& existing);
  /// Counts the pieces that the check file lists, each of which must be
  /// there: by one listing of the folder for a new output, whose pieces are
  /// each told unreadable as the copy opens it; each looked up, also
  /// readable and not the output, when the output exists (existing) and
  /// would be emptied first, or when the folder cannot be listed. A stop
  /// ends it, as it ends CountPieces. With missing given (a recovery set
  /// lies beside them), a piece found not there or unreadable is added to it
  /// instead.
  Counted CountListedPieces(const CString& pieceBase, const CString& output, const winfile::FileStatus& existing,
                            const pieces::ListedDigests& listed, std::vector<std::int64_t>* missing = nullptr);
  /// Turns to the recovery set of setFiles for the pieces lost (and,
  /// unless checkedUpTo is 0, looks at those after checkedUpTo): asks,
  /// and after Yes rebuilds them, with the busy bar and the stop of a run.
  Rebuild RebuildPieces(const CString& pieceBase, const CString& output, const CheckFileIn& check,
                        const std::vector<CString>& setFiles, std::vector<std::int64_t> lost, std::int64_t checkedUpTo);
  /// Empties the output that the user confirmed, when it is still that file.
  /// Returns the file emptied, as a look after the close found it, or
  /// nullopt when it could not.
  std::optional<winfile::FileStatus> EmptyConfirmedOutput(const CString& output, const winfile::FileStatus& existing);
  /// Copies piece 1, 2, 3, … of pieceBase into output, right behind each
  /// other, until a piece is missing, driving the bar over count steps.
  /// With check (a check file that lists the pieces), exactly the count
  /// pieces it lists, each checked against its line as it is copied; the
  /// final box tells whether the pieces were checked. bytes: the pieces'
  /// lengths together, for the time left, or -1 when not known: then the
  /// length of piece 1 times count tells it, once piece 1 is copied.
  /// confirmed: the output that is there, which the user allowed to be
  /// replaced and which the run empties first; or none for a new output.
  /// With removeSet and check, a run that went through then removes the
  /// set (RemoveUnitedSet), with those of recoveryFiles (as the unite found
  /// them) that hold its recovery set; when pieces were rebuilt, it removes
  /// nothing and says so.
  /// Handles closed by one piece may stay open for the next while it runs;
  /// none is open when it returns.
  /// With rebuilt, a piece rebuilt from the recovery pieces is copied from
  /// its file instead, and the final box names those rebuilt. With damaged
  /// given, the number of a piece that does not match its line goes there
  /// too, for the caller to turn to the recovery pieces.
  RunEnd RunUnite(const CString& pieceBase, const CString& output, std::int64_t count, std::int64_t bytes,
                  const std::optional<winfile::FileStatus>& confirmed, const CheckFileIn* check = nullptr,
                  bool removeSet = false, const RebuiltPieces* rebuilt = nullptr, std::int64_t* damaged = nullptr,
                  const std::vector<SeenFile>& recoveryFiles = {});
  /// After a uniting that went through (finished: its words): makes output
  /// durable, reads it back and checks it against the lines of check, then
  /// removes the pieces (as seen by the unite), the check file and the
  /// files of recoveryFiles that hold the recovery set of these pieces
  /// whole (SeeRecoveryFiles), only while each is still the file and
  /// version the unite read; the box says what went, what of recoveryFiles
  /// stays, or why nothing went. The bar shows that the program is
  /// busy meanwhile, and speed tells the read-back's speed (bytes: the
  /// output's length). A stop meanwhile removes nothing, the output
  /// included.
  RunEnd RemoveUnitedSet(const CString& pieceBase, const SeenFile& output, const SeenPieces& pieces,
                         const CheckFileIn& check, const std::vector<SeenFile>& recoveryFiles, std::int64_t bytes,
                         const CString& finished, SpeedLine& speed);
  /// The end of a run whose write into the output failed: the output, the
  /// file written, is removed, as it holds only a part of the pieces.
  RunEnd FailedWriting(const CString& output, const winfile::FileIdentity& written);
  /// The end of a run that found no memory left: the output, the file
  /// written (none when nothing was), is removed.
  RunEnd FailedAllocating(const CString& output, const std::optional<winfile::FileIdentity>& written);
  /// The end of a run the user stopped: the output, the file written (none
  /// when nothing was), is removed, as it holds only a part of the pieces.
  RunEnd StoppedUnite(const CString& output, const std::optional<winfile::FileIdentity>& written);

 private:
  RunStop m_stop;
};
