// CString: an 8-bit text that grows as needed.
#pragma once

#include <string>
#include <string_view>

class CString {
 public:
  CString() = default;
  CString(const char* text) : text_(text ? text : "") {}  // NOLINT: implicit like the framework's
  CString(std::string text) : text_(std::move(text)) {}   // NOLINT
  CString(std::string_view text) : text_(text) {}         // NOLINT

  /// Length in bytes.
  int GetLength() const { return static_cast<int>(text_.size()); }
  bool IsEmpty() const { return text_.empty(); }
  void Empty() { text_.clear(); }

  /// The text, zero-terminated.
  operator const char*() const { return text_.c_str(); }  // NOLINT
  const char* c_str() const { return text_.c_str(); }
  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }

  char operator[](int index) const { return text_[static_cast<std::size_t>(index)]; }

  /// The first count bytes (all when count exceeds the length).
  CString Left(int count) const;
  /// The bytes from first on.
  CString Mid(int first) const;
  /// Index of the last ch, or -1.
  int ReverseFind(char ch) const;
  /// Index of the first ch, or -1.
  int Find(char ch) const;

  CString& operator+=(std::string_view more) {
    text_ += more;
    return *this;
  }
  CString& operator+=(char ch) {
    text_ += ch;
    return *this;
  }
  friend CString operator+(CString a, std::string_view b) { return a += b; }
  friend CString operator+(CString a, char b) { return a += b; }
  friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
  friend bool operator==(const CString& a, const char* b) { return a.text_ == (b ? b : ""); }

 private:
  std::string text_;
};
