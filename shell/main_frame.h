// The main window of quarnel: menu, toolbar, status bar, and the Divide and
// Unite commands.
#pragma once

#include "framework/bars.h"
#include "framework/frame.h"

class CMainFrame : public CFrameWnd {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  CMainFrame();
  ~CMainFrame() override;

  bool PreCreateWindow(CREATESTRUCT& cs) override;
  /// Builds the toolbar and the status bar; -1 when one cannot be made.
  int OnCreate(CREATESTRUCT* cs);
  /// File > Divide...: a fresh divide dialog.
  void OnDivide();
  /// File > Unite...: a fresh unite dialog.
  void OnUnite();
  /// A fresh divide dialog with source already chosen, as Browse... chooses
  /// it: source and the proposed piece base filled in, the size as it starts.
  /// An empty source chooses nothing.
  void DivideFile(const CString& source);
  /// A fresh unite dialog with piece already chosen, as Browse... chooses it:
  /// piece and the proposed output filled in. An empty piece chooses nothing.
  void UniteFile(const CString& piece);

  /// A file dropped on the main window opens the divide dialog with it, as
  /// DivideFile does; any other drop is refused with a box.
  void OnDropFiles(const std::vector<DroppedFile>& files) override;

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

  CStatusBar m_wndStatusBar;
  CToolBar m_wndToolBar;
};
