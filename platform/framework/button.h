// The check box ("BUTTON" with BS_AUTOCHECKBOX) and the messages that tick it.
#pragma once

#include <QCheckBox>

#include "framework/cwnd.h"

inline constexpr UINT BM_GETCHECK = 0x00F0;  ///< returns BST_CHECKED or BST_UNCHECKED
inline constexpr UINT BM_SETCHECK = 0x00F1;  ///< wParam: BST_CHECKED or BST_UNCHECKED
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

/// The check box window: a click, the space key or its mnemonic ticks or
/// clears it and is sent to the dialog as BN_CLICKED; BM_SETCHECK sends
/// nothing.
class CheckBoxWidget : public QCheckBox, public WindowProcedure {
 public:
  explicit CheckBoxWidget(const QString& text, QWidget* parent = nullptr) : QCheckBox(text, parent) {}

  bool ClassProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
