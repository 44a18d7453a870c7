// The progress bar control ("msctls_progress32") and CProgressCtrl.
#pragma once

#include <QProgressBar>

#include "framework/cwnd.h"

inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT PBM_SETPOS = WM_USER + 2;       ///< wParam: the position; returns the previous one
inline constexpr UINT PBM_SETRANGE32 = WM_USER + 6;   ///< wParam: low bound, lParam: high bound (32-bit)
inline constexpr UINT PBM_SETMARQUEE = WM_USER + 10;  ///< wParam: on (nonzero) or off; lParam: the interval (unused)

/// The progress bar window: a range, a position kept inside it, and a bar
/// filled in proportion. An empty or one-point range shows an empty bar,
/// its groove alone.
/// In marquee mode it shows the toolkit's busy bar instead, which moves
/// while events are handled, whatever the range and position, which it
/// keeps and shows again once the mode ends. With a client edge, a sunken
/// edge goes round the bar.
class ProgressBarWidget : public QProgressBar, public WindowProcedure {
 public:
  explicit ProgressBarWidget(QWidget* parent = nullptr, bool clientEdge = false);

  bool clientEdge() const { return clientEdge_; }

  bool ClassProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  int low() const { return low_; }
  int high() const { return high_; }
  int position() const { return position_; }
  bool marquee() const { return marquee_; }

 private:
  void SetPosition(int position);
  void Show();
  void paintEvent(QPaintEvent* event) override;

  bool clientEdge_ = false;
  bool marquee_ = false;

  int low_ = 0;
  int high_ = 100;
  int position_ = 0;
};

class CProgressCtrl : public CWnd {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }

  /// Sets the range low … high (PBM_SETRANGE32); the position is kept inside it.
  void SetRange32(int low, int high) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(low), high); }
  /// Sets the position (PBM_SETPOS). Returns the previous position.
  int SetPos(int position) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position))); }
  /// Marquee mode on or off (PBM_SETMARQUEE): on, the bar shows that the
  /// program is busy without telling how far it is. Any style takes it;
  /// the interval is the toolkit's own. Returns true.
  bool SetMarquee(bool on, int interval) { return SendMessage(PBM_SETMARQUEE, static_cast<WPARAM>(on), interval) != 0; }
};
