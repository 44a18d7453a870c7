/*
 * Supplies the document class that the application's single-document template asks for; its
 * overrides defer to CDocument or do nothing.
 */
#include "shell/tarvex_doc.h"

const CRuntimeClass CTarvexDoc::runtimeClass{"CTarvexDoc", &CreateObjectOf<CTarvexDoc>, &CDocument::runtimeClass};

CTarvexDoc::CTarvexDoc() = default;
CTarvexDoc::~CTarvexDoc() = default;

void CTarvexDoc::Serialize(CArchive&) {}

bool CTarvexDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

const MessageMap& CTarvexDoc::GetThisMessageMap() {
  static const MessageMap map(&CDocument::GetThisMessageMap(), {});
  return map;
}
