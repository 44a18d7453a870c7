/*
 * Carries the application from start to exit. AfxWinMain starts Qt, fills m_arguments of the
 * CWinApp object that registered itself in g_app, then calls InitInstance and Run, and
 * ExitInstance stores the settings at the end. File commands and the command line reach documents
 * through the first template added. SetRegistryKey has to come before LoadStdProfileSettings,
 * because the recent files are read only when settings_ exists.
 */
#include "framework/app.h"

#include <QApplication>
#include <QSettings>
#include <QStyleFactory>
#include <QWidget>
#include <cstdio>
#include <filesystem>

#include "framework/afx_globals.h"
#include "framework/afx_ids.h"
#include "framework/cwnd.h"
#include "framework/doc.h"
#include "framework/filedialog.h"
#include "framework/qt_text.h"
#include "framework/start.h"
#include "framework/translations.h"

namespace {
// Set by the CWinApp constructor, so the object must exist before AfxWinMain looks for it.
CWinApp* g_app = nullptr;
}

CWinApp* AfxGetApp() { return g_app; }

// --- CCommandLineInfo -----------------------------------------------------

void CCommandLineInfo::ParseParam(const char* param, bool isSwitch, bool) {
  // Taking a name sets FileOpen, which shuts out later ones: of "a.txt b.txt", a.txt is opened.
  // Switches are dropped here; an override can take them.
  if (isSwitch || m_nShellCommand == FileOpen) return;
  m_nShellCommand = FileOpen;
  m_strFileName = param;
}

CString AfxFullPath(const char* path) {
  if (!path || !*path) return CString();
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), error);
  if (error) return CString(path);
  // Turns "/home/u/../x.txt" into "/home/x.txt", so that spellings of one path compare equal in
  // the recent-file list.
  return CString(full.lexically_normal().string());
}

// --- CRecentFileList ------------------------------------------------------

void CRecentFileList::Add(const char* path) {
  const CString entry = AfxFullPath(path);
  // Erasing first moves a known file instead of doubling it. With size 4, adding c to a, b, c, d
  // gives c, a, b, d; adding e then gives e, c, a, b.
  std::erase(files_, entry);
  files_.insert(files_.begin(), entry);
  if (static_cast<int>(files_.size()) > size_) files_.resize(static_cast<std::size_t>(size_));
}

CString CRecentFileList::EntryName(int index) const {
  std::string name = entryFormat_.str();
  const auto at = name.find("%d");
  // Keys count from 1: "File%d" with index 0 becomes "File1". Without "%d" in the format, all
  // entries would share one key.
  if (at != std::string::npos) name.replace(at, 2, std::to_string(index + 1));
  return CString(name);
}

void CRecentFileList::ReadList(QSettings& settings) {
  files_.clear();
  settings.beginGroup(ToQString(section_));
  for (int i = 0; i < size_; ++i) {
    const QString value = settings.value(ToQString(EntryName(i))).toString();
    // A missing entry is skipped and the later ones move up, so files_ has no gaps.
    if (!value.isEmpty()) files_.push_back(FromQString(value));
  }
  settings.endGroup();
}

void CRecentFileList::WriteList(QSettings& settings) const {
  settings.beginGroup(ToQString(section_));
  for (int i = 0; i < size_; ++i) {
    const QString key = ToQString(EntryName(i));
    if (i < static_cast<int>(files_.size())) {
      settings.setValue(key, ToQString(files_[static_cast<std::size_t>(i)]));
    } else {
      // Keys left by a longer list would otherwise come back at the next ReadList.
      settings.remove(key);
    }
  }
  settings.endGroup();
}

// --- CWinApp --------------------------------------------------------------

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName) { g_app = this; }

CWinApp::~CWinApp() {
  // Runs while g_app is still set, so that code called during the teardown can find the
  // application.
  CloseAllDocuments();
  if (g_app == this) g_app = nullptr;
}

bool CWinApp::InitInstance() { return true; }

int CWinApp::Run() {
  const int code = QApplication::exec();
  const int exitCode = ExitInstance();
  // The loop's own non-zero code wins; ExitInstance's code counts only when the loop returned 0.
  return code != 0 ? code : exitCode;
}

int CWinApp::ExitInstance() {
  SaveStdProfileSettings();
  return 0;
}

bool CWinApp::Enable3dControls() {
  QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
  if (!style) return false;
  QApplication::setStyle(style);
  return true;
}

void CWinApp::SetRegistryKey(const char* key) {
  m_pszRegistryKey = key;
  m_pszProfileName = AfxGetAppName();
  settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, ToQString(m_pszRegistryKey),
                                          ToQString(m_pszProfileName));
}

void CWinApp::LoadStdProfileSettings(UINT maxFiles) {
  if (maxFiles == 0) return;
  m_pRecentFileList = std::make_unique<CRecentFileList>("Recent File List", "File%d", static_cast<int>(maxFiles));
  if (settings_) m_pRecentFileList->ReadList(*settings_);
}

void CWinApp::SaveStdProfileSettings() {
  if (!settings_ || !m_pRecentFileList) return;
  m_pRecentFileList->WriteList(*settings_);
  settings_->sync();
}

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> docTemplate) {
  templates_.push_back(std::move(docTemplate));
}

void CWinApp::CloseAllDocuments() {
  // The window goes while the templates still exist. A second call, such as the destructor's,
  // finds nothing left to do.
  if (m_pMainWnd) m_pMainWnd->DestroyWindow();
  m_pMainWnd = nullptr;
  templates_.clear();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
  bool switches = true;
  for (qsizetype i = 1; i < m_arguments.size(); ++i) {
    const CString arg = FromQString(m_arguments[i]);
    if (switches && arg == "--") {
      switches = false;
      continue;
    }
    // In "-x -- -y", x is passed as a switch and -y as a file name. A lone "-" is no switch
    // either.
    const bool isSwitch = switches && arg.GetLength() > 1 && arg[0] == '-';
    info.ParseParam(isSwitch ? arg.Mid(1) : arg, isSwitch, i + 1 == m_arguments.size());
  }
}

bool CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
  switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
      OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr);
      // Success is judged by the main window being there afterwards, not by what OnCmdMsg returns.
      return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
      return OpenDocumentFile(info.m_strFileName) != nullptr;
  }
  return false;
}

CDocument* CWinApp::OpenDocumentFile(const char* path) {
  if (templates_.empty()) return nullptr;
  return templates_.front()->OpenDocumentFile(path);
}

void CWinApp::AddToRecentFileList(const char* path) {
  if (m_pRecentFileList) m_pRecentFileList->Add(path);
}

void CWinApp::OnFileNew() {
  // Goes straight to the template, where a null path asks for a new document, so an override of
  // OpenDocumentFile does not see it.
  if (!templates_.empty()) templates_.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
  CFileDialog dialog(true, nullptr, nullptr, 0, "All files|*.*||", m_pMainWnd);
  if (dialog.DoModal() == IDOK) OpenDocumentFile(dialog.GetPathName());
}

void CWinApp::OnAppExit() {
  // Qt's close() sends a close event, which the window may refuse, unlike the DestroyWindow in
  // CloseAllDocuments.
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->m_hWnd->close();
}

const MessageMap& CWinApp::GetThisMessageMap() {
  // OnFileNew and OnFileOpen are not bound here.
  static const MessageMap map(&CCmdTarget::GetThisMessageMap(), {ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)});
  return map;
}

int AfxWinMain(int argc, char** argv) {
  const std::unique_ptr<QApplication> qt = AfxStartApplication(argc, argv);
  CWinApp* app = AfxGetApp();
  if (!app) {
    std::fprintf(stderr, "%s: no application object\n", argc > 0 ? argv[0] : "program");
    return 1;
  }
  // Qt has taken its own options out of argv by now. The words are taken
  // byte for byte: a file name that is not UTF-8 must still name its file.
  app->m_arguments.clear();
  for (int i = 0; i < argc; ++i)
    app->m_arguments << ToQString(argv[i]);
  // In the user's language, which Qt takes from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
  AfxLoadTranslations(QLocale());
  // AfxGetAppName keeps a title it loads, so the first call here waits until the translations are
  // in.
  QApplication::setApplicationName(ToQString(AfxGetAppName()));
  if (!app->InitInstance()) {
    // Settings are stored even when start-up fails; the exit code is 1 whatever ExitInstance
    // returns.
    app->ExitInstance();
    return 1;
  }
  return app->Run();
}
