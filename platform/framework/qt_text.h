// Passing 8-bit texts to and from Qt. Texts are the file system's own bytes:
// valid UTF-8 becomes its characters, every other byte a stand-in character
// (U+DC00 + byte) that turns back into the same byte, so any name round-trips.
#pragma once

#include <QString>

#include "text/cstring.h"

QString ToQString(std::string_view bytes);
inline QString ToQString(const char* bytes) { return ToQString(std::string_view(bytes ? bytes : "")); }
inline QString ToQString(const CString& text) { return ToQString(text.view()); }
inline QString ToQString(const std::string& bytes) { return ToQString(std::string_view(bytes)); }
CString FromQString(const QString& text);
