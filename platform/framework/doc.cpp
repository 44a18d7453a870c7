/*
 * Keeps a document, the views that show it and the frame around them in step, and opens documents
 * from files. The single-document template creates the document once, gives it a frame, and later
 * reuses both for each new or opened path. Document and views point at each other, so adding,
 * removing and destroying must clear both sides. A change of title goes from the document through
 * its views to their frames. The frame has to be destroyed before the document it shows.
 */
#include "framework/doc.h"

#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/afx_globals.h"
#include "framework/app.h"
#include "framework/frame.h"
#include "framework/msgbox.h"
#include "framework/qt_text.h"
#include "framework/resources.h"
#include "framework/view.h"
#include "text/format.h"
#include "text/texts.h"

const CRuntimeClass CDocument::runtimeClass{"CDocument", nullptr, &CCmdTarget::runtimeClass};

namespace {

/// The frame whose window holds view's window, or nullptr.
CFrameWnd* FrameOf(const CView* view) {
  // window() gives the top-level widget, so a view nested in other widgets still finds its frame;
  // a view without a window, or inside some other top-level window, yields nullptr.
  auto* window = view->m_hWnd ? dynamic_cast<FrameWindow*>(view->m_hWnd->window()) : nullptr;
  return window ? window->frame() : nullptr;
}

}  // namespace

// --- CFile ----------------------------------------------------------------

bool CFile::Open(const char* path, UINT) {
  Close();
  file_ = winfile::_lopen(path, winfile::OF_READ);
  if (file_ <= 0) {
    file_ = winfile::HFILE_ERROR;
    return false;
  }
  return true;
}

void CFile::Close() {
  // Resetting the handle lets Close run again without closing twice, as Open and the destructor
  // both call it.
  if (file_ > 0) winfile::_lclose(file_);
  file_ = winfile::HFILE_ERROR;
}

// --- CDocument ------------------------------------------------------------

CDocument::~CDocument() {
  // Views may outlive the document, so their back pointers are cleared here.
  for (CView* view : views_)
    view->m_pDocument = nullptr;
}

bool CDocument::OnNewDocument() {
  m_strPathName.Empty();
  return true;
}

bool CDocument::OnOpenDocument(const char* path) {
  CFile file;
  if (!file.Open(path, CFile::modeRead)) {
    // Saved at once, because the calls that build the message may change errno.
    const int error = errno;
    ShowMessageBox(AfxGetMainWnd(),
                   wsprintfA(Texts::Tr("Cannot open the document %s:\n%s"), path, std::strerror(error)),
                   AfxGetAppName(), MB_OK);
    return false;
  }
  CArchive archive(file, CArchive::load);
  Serialize(archive);
  return true;
}

void CDocument::Serialize(CArchive&) {}

void CDocument::SetTitle(const char* title) {
  m_strTitle = title;
  // A view shows nothing: a screen reader names it after its document.
  for (CView* view : views_) {
    if (view->m_hWnd) view->m_hWnd->setAccessibleName(ToQString(m_strTitle));
  }
  UpdateFrameCounts();
}

void CDocument::SetPathName(const char* path, bool addToRecentFiles) {
  m_strPathName = AfxFullPath(path);
  // For "/docs/a.txt" the last slash is at 5, so the title is Mid(6), "a.txt".
  const int slash = m_strPathName.ReverseFind('/');
  SetTitle(m_strPathName.Mid(slash + 1));
  if (addToRecentFiles) {
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
  }
}

void CDocument::AddView(CView* view) {
  views_.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  std::erase(views_, view);
  // A view since attached to another document keeps that pointer.
  if (view->m_pDocument == this) view->m_pDocument = nullptr;
}

void CDocument::UpdateFrameCounts() {
  for (const CView* view : views_) {
    if (CFrameWnd* frame = FrameOf(view)) frame->OnUpdateFrameTitle(true);
  }
}

bool CDocument::OnCmdMsg(UINT id, UINT code, void* extra) {
  // The document's own handlers come first; the template gets only what they leave.
  if (CCmdTarget::OnCmdMsg(id, code, extra)) return true;
  return m_pDocTemplate && m_pDocTemplate->OnCmdMsg(id, code, extra);
}

// --- CDocTemplate ---------------------------------------------------------

CDocTemplate::CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
                           const CRuntimeClass* viewClass)
    : m_nIDResource(resourceId), m_pDocClass(docClass), m_pFrameClass(frameClass), m_pViewClass(viewClass) {
  AfxLoadString(resourceId, m_strDocStrings);
}

CDocTemplate::~CDocTemplate() = default;

// Drops index leading fields, then cuts at the next newline: in "A\nB\nC", index 1 drops "A\n" and
// returns "B". A missing field empties text and returns false, while a field present but empty
// returns true, so callers that need a value test for both.
bool CDocTemplate::GetDocString(CString& text, DocStringIndex index) const {
  std::string_view rest = m_strDocStrings.view();
  for (int i = 0; i < index; ++i) {
    const auto at = rest.find('\n');
    if (at == std::string_view::npos) {
      text.Empty();
      return false;
    }
    rest.remove_prefix(at + 1);
  }
  text = CString(rest.substr(0, rest.find('\n')));
  return true;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* doc) {
  CCreateContext context;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pCurrentDoc = doc;
  std::unique_ptr<CFrameWnd> frame = CreateObjectAs<CFrameWnd>(m_pFrameClass);
  if (!frame || !frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    return nullptr;
  }
  return frame.release();  // its window owns it now
}

// --- CSingleDocTemplate ---------------------------------------------------

CSingleDocTemplate::~CSingleDocTemplate() {
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd) {
    // The frame goes before the document it shows.
    app->m_pMainWnd->DestroyWindow();
  }
  doc_.reset();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const char* path) {
  bool created = false;
  CFrameWnd* frame = nullptr;
  if (!doc_) {
    doc_ = CreateObjectAs<CDocument>(m_pDocClass);
    if (!doc_) return nullptr;
    // Set before the frame is made, so commands can already pass from the document to its
    // template.
    doc_->m_pDocTemplate = this;
    created = true;
    frame = CreateNewFrame(doc_.get());
    if (!frame) {
      ShowMessageBox(nullptr, Texts::Tr("Failed to create the main window."), AfxGetAppName(), MB_OK);
      doc_.reset();
      return nullptr;
    }
  } else if (!doc_->views().empty()) {
    frame = FrameOf(doc_->views().front());
  }
  CDocument* doc = doc_.get();
  bool ready = false;
  if (!path) {
    CString untitled;
    if (!GetDocString(untitled, fileNewName) || untitled.IsEmpty()) untitled = Texts::Tr("Untitled");
    doc->SetTitle(untitled);
    ready = doc->OnNewDocument();
  } else if (doc->OnOpenDocument(path)) {
    // Named only after a successful read, so a failed open adds nothing to the recent files.
    doc->SetPathName(path);
    ready = true;
  }
  if (!ready) {
    // What this call made goes again; a document that was there stays.
    if (created) {
      frame->DestroyWindow();
      doc_.reset();
    }
    return nullptr;
  }
  CWinApp* app = AfxGetApp();
  // Set only once the document is ready, so the failure path above never leaves its destroyed
  // frame as main window.
  if (created && app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  if (frame) frame->InitialUpdateFrame();
  return doc;
}
