// CWinApp: the one application object, its settings and its start-up.
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "framework/cmdtarget.h"
#include "text/cstring.h"

class CDocTemplate;
class CDocument;
class CWnd;
class QSettings;

/// What the command line asks for.
class CCommandLineInfo {
 public:
  enum ShellCommand { FileNew, FileOpen };
  ShellCommand m_nShellCommand = FileNew;
  CString m_strFileName;
  /// Takes one argument: the first that is not a switch ("-..") names the file.
  virtual void ParseParam(const char* param, bool isSwitch, bool isLast);
  virtual ~CCommandLineInfo() = default;
};

/// The most recently used files, newest first.
/// path made absolute against the current directory, with "." and ".."
/// resolved in the text (links are not followed; the file need not exist).
/// An empty path stays empty.
CString AfxFullPath(const char* path);

class CRecentFileList {
 public:
  CRecentFileList(const char* section, const char* entryFormat, int size)
      : section_(section), entryFormat_(entryFormat), size_(size) {}
  /// Puts the full path of path first, dropping an older copy and the oldest
  /// beyond the size.
  void Add(const char* path);
  const std::vector<CString>& files() const { return files_; }
  void ReadList(QSettings& settings);
  void WriteList(QSettings& settings) const;

 private:
  CString EntryName(int index) const;
  CString section_;
  CString entryFormat_;
  int size_;
  std::vector<CString> files_;
};

class CWinApp : public CCmdTarget {
 public:
  /// The one application object; without a name the application takes it
  /// from string AFX_IDS_APP_TITLE.
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  virtual bool InitInstance();
  /// Runs the message loop until the main window is gone; returns the exit code.
  virtual int Run();
  /// Stores the settings. Returns the exit code.
  virtual int ExitInstance();

  /// Gives dialogs and controls the 3-D look (the Fusion style).
  bool Enable3dControls();
  /// Keeps the settings per user under key, in a subkey named after the application.
  void SetRegistryKey(const char* key);
  /// Loads the standard settings, with a recent-file list of maxFiles entries.
  void LoadStdProfileSettings(UINT maxFiles = 4);
  void SaveStdProfileSettings();

  /// Keeps docTemplate until CloseAllDocuments; the first one added makes
  /// the documents of File > New and of the command line.
  void AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate);
  /// Closes the main window and every document, and forgets the templates.
  void CloseAllDocuments();
  void ParseCommandLine(CCommandLineInfo& info);
  /// Carries out the command line. Returns false when start-up must stop.
  bool ProcessShellCommand(CCommandLineInfo& info);
  virtual CDocument* OpenDocumentFile(const char* path);
  virtual void AddToRecentFileList(const char* path);

  void OnFileNew();
  void OnFileOpen();
  void OnAppExit();

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }

  CString m_pszAppName;
  CString m_pszRegistryKey;
  CString m_pszProfileName;
  CWnd* m_pMainWnd = nullptr;  ///< the main window, which owns itself; nullptr once it is gone
  std::unique_ptr<CRecentFileList> m_pRecentFileList;
  QStringList m_arguments;  ///< the command line, the program's name first, each word as ToQString maps its bytes

 private:
  std::vector<std::unique_ptr<CDocTemplate>> templates_;
  std::unique_ptr<QSettings> settings_;
};

/// The one application object, or nullptr.
CWinApp* AfxGetApp();

/// The program's entry: sets up Qt, runs InitInstance and the message loop.
/// Returns the exit code: non-zero when start-up failed.
int AfxWinMain(int argc, char** argv);
