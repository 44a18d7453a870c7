// CFrameWnd: a main window with a menu, accelerators, control bars and a view.
#pragma once

#include <QMainWindow>
#include <vector>

#include "framework/bars.h"
#include "framework/cwnd.h"
#include "framework/resources.h"

class CDocument;
class CView;
struct CCreateContext;
class FrameWindow;
class QAction;

inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

/// A frame window; once LoadFrame has made its window, the frame deletes
/// itself when the window goes.
class CFrameWnd : public CWnd {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  CFrameWnd();
  ~CFrameWnd() override;

  /// Makes the frame from resource id (menu, accelerators, icon, title) and
  /// creates its view from context. Returns false when creation failed; the
  /// object is then still the caller's. Once made, the frame deletes itself
  /// when its window goes.
  virtual bool LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context);

  bool PreCreateWindow(CREATESTRUCT& cs) override;
  /// Creates the view; -1 refuses the frame.
  int OnCreate(CREATESTRUCT* cs);

  /// The edges bars may dock at (CBRS_ALIGN_*).
  void EnableDocking(DWORD style);
  /// Docks bar at its own edge, where both the frame and the bar allow it.
  void DockControlBar(CControlBar* bar);
  CControlBar* GetControlBar(UINT id) const;
  void ShowControlBar(CControlBar* bar, bool show);
  void AddControlBar(CControlBar* bar) { bars_.push_back(bar); }

  /// Shows text in the status bar's message pane.
  void SetMessageText(const char* text);
  /// The message pane's text when nothing is highlighted ("Ready").
  CString IdleMessage() const;

  CDocument* GetActiveDocument() const;
  void SetActiveView(CView* view) { m_pViewActive = view; }
  virtual void OnUpdateFrameTitle(bool addToTitle);
  /// Brings the title and the message pane up to date once the document is there.
  void InitialUpdateFrame();

  /// Commands go to the active view (and its document), the frame, then
  /// the application.
  bool OnCmdMsg(UINT id, UINT code, void* extra) override;
  /// Asks every handler on the way about command id: enabled, checked.
  void UpdateCommandUI(UINT id, CCmdUI* ui);
  /// Brings menu items and toolbar buttons up to date.
  void UpdateAllCommandUI();
  /// The entry of the accelerator table for key with exactly modifiers, or nullptr.
  const ACCEL* FindAccelerator(int qtKey, Qt::KeyboardModifiers modifiers) const;
  /// Sends the command of key's accelerator; true when the key has one.
  bool TranslateAccelerator(int qtKey, Qt::KeyboardModifiers modifiers);

  bool OnBarCheck(UINT id);
  void OnUpdateControlBarMenu(CCmdUI* ui);

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

  CString m_strTitle;
  DWORD m_dwStyle = 0;
  std::vector<ACCEL> m_accelerators;

 protected:
  void PostNcDestroy() override;
  CView* m_pViewActive = nullptr;

 private:
  void BuildMenu(const MENUTEMPLATE& menu);
  /// Asks about the command of a menu item or button and sets it accordingly.
  void UpdateAction(QAction* action);
  DWORD dockStyle_ = 0;
  std::vector<CControlBar*> bars_;
};

/// The Qt window of a CFrameWnd.
class FrameWindow : public QMainWindow {
 public:
  explicit FrameWindow(CFrameWnd* frame);
  ~FrameWindow() override;
  CFrameWnd* frame() const { return frame_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  CFrameWnd* frame_;
};
