// The application object of quarnel.
#pragma once

#include "framework/app.h"

/// The command line of quarnel: what the framework reads, and the switches
/// "-divide FILE" and "-unite PIECE", which open the Divide or the Unite
/// dialog with that file chosen once the main window is up.
class CTarvexCommandLineInfo : public CCommandLineInfo {
 public:
  enum Dialog { NoDialog, DivideDialog, UniteDialog };
  Dialog m_nDialog = NoDialog;  ///< the dialog to open; the last switch given wins
  CString m_strDialogFile;      ///< its file, as an absolute path; empty when none followed
  void ParseParam(const char* param, bool isSwitch, bool isLast) override;

 private:
  bool expectFile_ = false;  ///< the last argument was -divide or -unite
};

class CTarvexApp : public CWinApp {
 public:
  CTarvexApp();
  ~CTarvexApp() override;

  /// Start-up: settings, the document template, the command line, the main window.
  bool InitInstance() override;
  /// Opens the dialog the command line asks for; returns at once when none.
  void OpenCommandLineDialog(const CTarvexCommandLineInfo& info);
  /// Help > About...: the About box.
  void OnAppAbout();

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }
};

/// The one application object.
extern CTarvexApp theApp;
