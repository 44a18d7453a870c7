#include "msgbox/msgbox.h"

#include <cstdio>
#include <utility>

namespace {

/// The installed service; nullptr while there is none.
constinit MessageBoxService* g_service = nullptr;

/// The answer to a box that nobody could see: the one that closing it gives,
/// after the box went to standard error, so that its text is not lost.
int AnswerUnshown(const MessageBoxRequest& request) {
  const bool okOnly = (request.type & MB_TYPEMASK) == MB_OK;
  std::fprintf(stderr, "%s: %s%s\n", request.caption.c_str(), request.text.c_str(),
               okOnly ? "" : " (no one to ask: Cancel)");
  std::fflush(stderr);
  return okOnly ? IDOK : IDCANCEL;
}

}  // namespace

int ShowMessageBox(const CWnd* owner, const char* text, const char* caption, UINT type) {
  MessageBoxRequest request;
  request.owner = owner;
  request.text = text;
  request.caption = caption ? caption : "Error";
  request.type = type;
  return g_service ? g_service->Show(request) : AnswerUnshown(request);
}

MessageBoxService* SetMessageBoxService(MessageBoxService* service) { return std::exchange(g_service, service); }
