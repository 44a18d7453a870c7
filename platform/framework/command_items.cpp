/*
 * Keeps a command's id on its QAction as a dynamic property, and splits command string rows.
 */
#include "framework/command_items.h"

#include <QAction>
#include <QVariant>

#include "framework/resources.h"

namespace {
constexpr const char kCommandProperty[] = "afxCommand";
}

void SetActionCommand(QAction* action, UINT id) { action->setProperty(kCommandProperty, id); }

UINT ActionCommand(const QAction* action) { return action->property(kCommandProperty).toUInt(); }

CommandTexts AfxLoadCommandTexts(UINT id) {
  CString row;
  AfxLoadString(id, row);
  const int newline = row.Find('\n');
  if (newline < 0) return {row, CString()};
  // "Open a file\nOpen" has its newline at 11, giving "Open a file" and "Open".
  return {row.Left(newline), row.Mid(newline + 1)};
}
