/*
 * Cuts and searches byte strings; counts and offsets out of range are clamped or give an empty
 * text, and a failed search gives -1.
 */
#include "text/cstring.h"

CString CString::Left(int count) const {
  if (count <= 0) return CString();
  return CString(text_.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Mid(int first) const {
  if (first <= 0) return *this;
  // substr throws when its start lies past the end, so such offsets stop here.
  if (static_cast<std::size_t>(first) >= text_.size()) return CString();
  return CString(text_.substr(static_cast<std::size_t>(first)));
}

int CString::ReverseFind(char ch) const {
  const auto at = text_.rfind(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(char ch) const {
  const auto at = text_.find(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}
