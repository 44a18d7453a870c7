// Documents, document templates, files and archives.
#pragma once

#include <memory>
#include <vector>

#include "framework/cmdtarget.h"
#include "text/cstring.h"
#include "winfile/winfile.h"

class CDocTemplate;
class CFrameWnd;
class CView;

/// A file opened for reading through the file layer, closed at the end.
class CFile {
 public:
  enum OpenFlags : UINT { modeRead = 0x0000 };
  CFile() = default;
  ~CFile() { Close(); }
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  /// Opens an existing file (not a folder) with modeRead. Returns false,
  /// with errno set, when it cannot.
  bool Open(const char* path, UINT flags);
  void Close();

 private:
  winfile::HFILE file_ = winfile::HFILE_ERROR;
};

/// The stream a document reads itself from: an open file, for loading.
class CArchive {
 public:
  enum Mode { load = 1 };
  CArchive(CFile& file, Mode mode) : file_(file), mode_(mode) {}

 private:
  [[maybe_unused]] CFile& file_;
  [[maybe_unused]] Mode mode_;
};

class CDocument : public CCmdTarget {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  ~CDocument() override;

  /// A fresh, empty document. Returns false when it cannot be made.
  virtual bool OnNewDocument();
  /// Reads the document from path through Serialize. On failure the user is
  /// told why and false is returned.
  virtual bool OnOpenDocument(const char* path);
  virtual void Serialize(CArchive& ar);

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const char* title);
  const CString& GetPathName() const { return m_strPathName; }
  /// Names the document after path; adds path to the recent-file list.
  virtual void SetPathName(const char* path, bool addToRecentFiles = true);

  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& views() const { return views_; }
  /// Brings every frame's title up to date.
  void UpdateFrameCounts();

  bool OnCmdMsg(UINT id, UINT code, void* extra) override;

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;

 protected:
  CDocument() = default;

 private:
  std::vector<CView*> views_;
};

/// What a frame needs to make its view.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
};

class CDocTemplate : public CCmdTarget {
 public:
  /// The template for documents of docClass shown in frameClass with viewClass;
  /// resourceId names the frame's menu, icon and accelerators and the
  /// template string ("window title\ndocument name\n...").
  CDocTemplate(UINT resourceId, const CRuntimeClass* docClass, const CRuntimeClass* frameClass,
               const CRuntimeClass* viewClass);
  ~CDocTemplate() override;

  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  /// One field of the template string.
  bool GetDocString(CString& text, DocStringIndex index) const;

  /// A new document (path nullptr) or the one read from path, in its frame.
  /// Returns nullptr when that failed (the user has been told).
  virtual CDocument* OpenDocumentFile(const char* path) = 0;

  UINT m_nIDResource;
  const CRuntimeClass* m_pDocClass;
  const CRuntimeClass* m_pFrameClass;
  const CRuntimeClass* m_pViewClass;

 protected:
  /// A new frame of m_pFrameClass showing doc, owned by its window (it
  /// deletes itself when the window goes); nullptr when it cannot be made.
  CFrameWnd* CreateNewFrame(CDocument* doc);
  CString m_strDocStrings;
};

/// One document at a time, in one frame.
class CSingleDocTemplate : public CDocTemplate {
 public:
  using CDocTemplate::CDocTemplate;
  ~CSingleDocTemplate() override;
  CDocument* OpenDocumentFile(const char* path) override;
  CDocument* document() const { return doc_.get(); }

 private:
  std::unique_ptr<CDocument> doc_;
};
