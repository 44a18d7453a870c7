/*
 * Answers the two check box messages from Qt's own checked state and reports every other message
 * as unhandled.
 */
#include "framework/button.h"

bool CheckBoxWidget::ClassProc(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  switch (message) {
    case BM_GETCHECK:
      *result = isChecked() ? BST_CHECKED : BST_UNCHECKED;
      return true;
    case BM_SETCHECK:
      setChecked(wParam == BST_CHECKED);
      *result = 0;
      return true;
    default:
      return false;
  }
}
