// The view of quarnel: it draws nothing but the window's background.
#pragma once

#include "framework/view.h"

class CTarvexView : public CView {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  CTarvexView();
  ~CTarvexView() override;

  bool PreCreateWindow(CREATESTRUCT& cs) override;
  void OnDraw(CDC* pDC) override;

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }
};
