// The Qt window of a CDialog, built from its dialog template.
#pragma once

#include <QDialog>
#include <vector>

#include "framework/resources.h"

/// controls in the order they are read: row by row from the top, each row
/// from the left. A row is the highest control left and every control whose
/// middle lies above its bottom; a row added to a template takes its place
/// by its position alone.
std::vector<QWidget*> ReadingOrder(const std::vector<QWidget*>& controls);

/// A label (a static with text) names the field that follows it in reading
/// order, an edit, a list or a progress bar, unless the field has a name of
/// its own: that is the name a screen reader speaks for it, the label's text
/// without its "&". When the field takes the focus, the label's mnemonic
/// moves the focus there (the label's buddy); a label with no field after
/// it shows its text without the "&".
void NameFieldsByTheirLabels(const std::vector<QWidget*>& reading);

/// text as it shows: each "&" that marks a mnemonic dropped, "&&" one "&".
QString AfxStripMnemonic(const QString& text);

class DialogWindow : public QDialog {
 public:
  DialogWindow(QWidget* owner, const DLGTEMPLATE& dlg);

  /// Gives the focus to the first visible, enabled tab stop in reading order.
  void FocusFirstTabStop();
  /// Places the window as the template says: centred, or at its x, y.
  void Place(const DLGTEMPLATE& dlg);
  /// Ends the modal loop (the framework's EndDialog).
  void Finish(int result);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QWidget* CreateControl(const DLGITEMTEMPLATE& item);
  void SendCommand(int id, QWidget* control);
  /// Sends WM_COMMAND with id and code (BN_CLICKED, EN_CHANGE, ...) from control.
  void Notify(int id, UINT code, QWidget* control);
  void MoveInGroup(QWidget* from, bool forward);
  /// Pixels of x (or y) dialog units in the dialog's font.
  int PixelsX(int units) const;
  int PixelsY(int units) const;

  static constexpr int kClientEdge = 2;  ///< pixels of a sunken client edge

  int baseX_ = 0;
  int baseY_ = 0;
  int edge_ = 0;                    ///< the client edge's width, 0 when there is none
  std::vector<QWidget*> controls_;  ///< in the template's order
  std::vector<QWidget*> reading_;   ///< in reading order, which the keyboard follows
};
