// CView: the window inside a frame that shows a document.
#pragma once

#include "framework/cwnd.h"
#include "framework/styles.h"

class CDocument;
class QPainter;

/// A device context: where OnDraw paints.
class CDC {
 public:
  explicit CDC(QPainter* painter) : painter_(painter) {}
  QPainter* painter() const { return painter_; }

 private:
  QPainter* painter_;
};

/// A view; once Create has made its window, the view deletes itself when
/// the window goes.
class CView : public CWnd {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  ~CView() override;

  /// Makes the view's window as the child of parent with control id.
  bool Create(CWnd* parent, UINT id, CDocument* document);
  CDocument* GetDocument() const { return m_pDocument; }

  /// Paints the document.
  virtual void OnDraw(CDC* pDC) = 0;
  /// Commands go to the view, then to its document.
  bool OnCmdMsg(UINT id, UINT code, void* extra) override;

  CDocument* m_pDocument = nullptr;

 protected:
  CView() = default;
  void PostNcDestroy() override;
};
