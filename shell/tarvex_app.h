// The application object of quarnel.
#pragma once

#include "framework/app.h"

class CTarvexApp : public CWinApp {
 public:
  CTarvexApp();
  ~CTarvexApp() override;

  /// Start-up: settings, the document template, the command line, the main window.
  bool InitInstance() override;
  /// Help > About...: the About box.
  void OnAppAbout();

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }
};

/// The one application object.
extern CTarvexApp theApp;
