// Control bars of a frame: the toolbar and the status bar.
#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "framework/cwnd.h"
#include "framework/styles.h"

class QAction;
class QLabel;
class QMainWindow;
class QStatusBar;
class QToolBar;
class CFrameWnd;

// Bar styles.
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_TOOLTIPS = 0x0010;
inline constexpr DWORD CBRS_FLYBY = 0x0020;
inline constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
inline constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
inline constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

class CControlBar : public CWnd {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }

  DWORD GetBarStyle() const { return m_dwStyle; }
  virtual void SetBarStyle(DWORD style) { m_dwStyle = style; }
  /// The edges (CBRS_ALIGN_*) the bar may be docked at; 0: none.
  virtual void EnableDocking(DWORD style) { m_dwDockStyle = style & CBRS_ALIGN_ANY; }
  DWORD GetDockStyle() const { return m_dwDockStyle; }

 protected:
  /// The window of frame parent that the bar goes in, binding the bar to
  /// parent; nullptr when parent is no frame or the bar has its window.
  QMainWindow* FrameWindowOf(CWnd* parent);
  /// Makes bar, already placed in the frame's window, this bar's window with
  /// the styles and window id, and adds it to the frame's bars.
  void AttachBar(QWidget* bar, DWORD style, UINT id);

  DWORD m_dwStyle = 0;
  DWORD m_dwDockStyle = 0;
  CFrameWnd* frame_ = nullptr;
};

class CToolBar : public CControlBar {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }

  /// Makes the bar's window in frame parent with the styles and window id.
  bool Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = 0xE800);
  /// Fills the bar with the buttons of toolbar resource id and their images
  /// from bitmap id. Returns false when either is missing.
  bool LoadToolBar(UINT id);
  void SetBarStyle(DWORD style) override;
  void EnableDocking(DWORD style) override;

  QToolBar* toolBar() const;
  const std::vector<QAction*>& buttons() const { return buttons_; }

 private:
  void ApplyStyle();
  std::vector<QAction*> buttons_;
};

class CStatusBar : public CControlBar {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }

  bool Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = 0xE801);
  /// Makes one pane per id: ID_SEPARATOR is the message pane, any other id
  /// a pane sized for its string. Returns false when a string is missing.
  bool SetIndicators(const UINT* ids, int count);
  int GetCount() const { return static_cast<int>(panes_.size()); }
  UINT GetItemID(int index) const { return panes_.at(static_cast<std::size_t>(index)).id; }
  CString GetPaneText(int index) const;
  bool SetPaneText(int index, const char* text);
  QStatusBar* statusBar() const;

 private:
  /// The label of pane index, or nullptr.
  QLabel* PaneLabel(int index) const;

  struct Pane {
    UINT id;
    QPointer<QLabel> label;
    QString text;  ///< the indicator's string; empty for the message pane
  };
  std::vector<Pane> panes_;
};
