/*
 * Supplies the view class that the application's single-document template asks for; it paints
 * nothing and leaves window creation to CView.
 */
#include "shell/tarvex_view.h"

const CRuntimeClass CTarvexView::runtimeClass{"CTarvexView", &CreateObjectOf<CTarvexView>, &CView::runtimeClass};

CTarvexView::CTarvexView() = default;
CTarvexView::~CTarvexView() = default;

bool CTarvexView::PreCreateWindow(CREATESTRUCT& cs) { return CView::PreCreateWindow(cs); }

void CTarvexView::OnDraw(CDC*) {}

const MessageMap& CTarvexView::GetThisMessageMap() {
  static const MessageMap map(&CView::GetThisMessageMap(), {});
  return map;
}
