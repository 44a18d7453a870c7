// What the tests of both dialogs share: a temp folder, scripted message
// boxes and file dialogs, and one run of a dialog up to its OK.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/divide_dlg.h"
#include "dialogs/unite_dlg.h"
#include "res/resource.h"
#include "support/scripted_boxes.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"

class DialogTest : public ::testing::Test {
 protected:
  /// Clicks Browse... of the dialog that d drives, whose file dialog
  /// chooses path, or is cancelled for nullopt.
  void Browse(DialogDriver& d, const std::optional<std::string>& path) {
    files_.Choose(path);
    d.Click(IDC_BROWSE);
  }

  /// Runs dialog: Browse chooses `chosen` (when not empty), fill types the
  /// fields, then OK is clicked and more runs; then Close.
  void RunToOk(CDialog& dialog, const std::string& chosen, const std::function<void(DialogDriver&)>& fill,
               const std::function<void(DialogDriver&)>& more) {
    dialog_ = &dialog;
    RunModal(dialog, [&](DialogDriver& d) {
      if (!chosen.empty()) Browse(d, chosen);
      fill(d);
      d.Click(IDOK);
      if (more) more(d);
      EXPECT_TRUE(d.Running()) << "OK leaves the dialog open";
    });
    dialog_ = nullptr;
  }

  /// Runs a fresh divide dialog: Browse chooses source (when not empty), the
  /// piece base field gets target (when given, else keeps Browse's proposal)
  /// and the size field size, then OK; then more runs; then Close.
  void Divide(const std::string& source, const std::optional<std::string>& target, const std::string& size,
              const std::function<void(DialogDriver&)>& more = {}) {
    CDivideDlg dialog;
    RunToOk(
        dialog, source,
        [&](DialogDriver& d) {
          if (target) d.Type(IDC_TARGET, *target);
          d.Type(IDC_PIECE_SIZE, size);
        },
        more);
  }

  /// Runs a fresh unite dialog: Browse chooses piece (when not empty), the
  /// output field gets output (when given, else keeps Browse's proposal),
  /// then OK; then more runs; then Close.
  void Unite(const std::string& piece, const std::optional<std::string>& output,
             const std::function<void(DialogDriver&)>& more = {}) {
    CUniteDlg dialog;
    RunToOk(
        dialog, piece,
        [&](DialogDriver& d) {
          if (output) d.Type(IDC_TARGET, *output);
        },
        more);
  }

  /// Records the progress bar at every box shown while dialog_ runs.
  void WatchProgress() {
    boxes_.OnEachBox([this](const ShownBox&) {
      if (dialog_) atBox_.push_back(CheckedDriver(*dialog_).Progress(IDC_PROGRESS));
    });
  }

  TempFolder dir_;
  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
  CDialog* dialog_ = nullptr;  ///< the dialog running, for WatchProgress
  std::vector<ProgressState> atBox_;
};
