/*
 * Builds the result in one pass over the format, so a "%s" inside an argument is copied, not
 * expanded.
 */
#include "text/format.h"

CString FormatText(std::string_view format, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(format.size() + 64);
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char ch = format[i];
    if (ch == '%' && i + 1 < format.size()) {
      const char conversion = format[i + 1];
      if (conversion == 's') {
        if (next != args.end()) out += *next++;
        ++i;
        continue;
      }
      if (conversion == '%') {
        out += '%';
        // Steps past the second "%", so "%%s" gives "%s" and takes no argument.
        ++i;
        continue;
      }
    }
    out += ch;
  }
  return CString(std::move(out));
}
