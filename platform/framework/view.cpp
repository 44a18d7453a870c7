#include "framework/view.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QPainter>

#include "framework/doc.h"

const CRuntimeClass CView::runtimeClass{"CView", nullptr, &CWnd::runtimeClass};

namespace {

/// The view's window: a sunken pane in the window colour that OnDraw paints.
class ViewWidget : public QFrame {
 public:
  ViewWidget(CView* view, QWidget* parent) : QFrame(parent), view_(view) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The device context lives for this one paint event, so OnDraw must not keep the pointer.
    CDC dc(&painter);
    view_->OnDraw(&dc);
  }

 private:
  CView* view_;
};

/// A view is the window's client area to a screen reader, as a plain window
/// is, not the frame it is drawn in.
QAccessibleInterface* ViewAccessible(const QString&, QObject* object) {
  auto* view = dynamic_cast<ViewWidget*>(object);
  return view ? new QAccessibleWidget(view, QAccessible::Client) : nullptr;
}

}  // namespace

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

bool CView::Create(CWnd* parent, UINT id, CDocument* document) {
  CREATESTRUCT cs;
  cs.style = WS_CHILD | WS_VISIBLE;
  if (!PreCreateWindow(cs)) return false;
  [[maybe_unused]] static const bool factory = (QAccessible::installFactory(&ViewAccessible), true);
  auto* widget = new ViewWidget(this, parent ? parent->m_hWnd : nullptr);
  SetWindowId(widget, static_cast<int>(id));
  Attach(widget);
  if (document) document->AddView(this);
  return true;
}

bool CView::OnCmdMsg(UINT id, UINT code, void* extra) {
  if (CWnd::OnCmdMsg(id, code, extra)) return true;
  return m_pDocument && m_pDocument->OnCmdMsg(id, code, extra);
}

// The view must therefore be created with new, and nothing may touch it after this.
void CView::PostNcDestroy() { delete this; }
