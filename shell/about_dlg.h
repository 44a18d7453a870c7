// The About box.
#pragma once

#include "framework/dialog.h"

// Adds only its template to CDialog; its own message map has no entries and chains to CDialog's.
class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
