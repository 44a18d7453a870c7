// The document of quarnel: it holds nothing; all work is done in the dialogs.
#pragma once

#include "framework/doc.h"

class CTarvexDoc : public CDocument {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }
  CTarvexDoc();
  ~CTarvexDoc() override;

  /// Reads and writes nothing.
  void Serialize(CArchive& ar) override;
  bool OnNewDocument() override;

  static const MessageMap& GetThisMessageMap();
  const MessageMap* GetMessageMap() const override { return &GetThisMessageMap(); }
};
