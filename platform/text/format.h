// printf-style formatting of texts, "%s" only, into a string that grows.
#pragma once

#include <initializer_list>
#include <string_view>

#include "text/cstring.h"

/// Replaces each "%s" of format by the next argument and each "%%" by "%".
/// Other characters, including any other "%" sequence, pass unchanged;
/// a "%s" without an argument left becomes empty. Nothing is ever cut.
CString FormatText(std::string_view format, std::initializer_list<std::string_view> args);

inline std::string_view FormatArg(const CString& text) { return text.view(); }
inline std::string_view FormatArg(std::string_view text) { return text; }
inline std::string_view FormatArg(const char* text) { return text ? text : ""; }

/// The same, in the platform's calling form: wsprintfA(format, a, b, ...).
template <typename... Args>
CString wsprintfA(std::string_view format, const Args&... args) {
  return FormatText(format, {FormatArg(args)...});
}
