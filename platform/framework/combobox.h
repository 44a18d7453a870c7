// The drop-down list box ("COMBOBOX" with CBS_DROPDOWNLIST) and CComboBox.
#pragma once

#include <QComboBox>

#include "framework/cwnd.h"

inline constexpr UINT CB_ADDSTRING = 0x0143;     ///< lParam: the text; returns its index
inline constexpr UINT CB_GETCOUNT = 0x0146;      ///< returns the number of items
inline constexpr UINT CB_GETCURSEL = 0x0147;     ///< returns the chosen item, CB_ERR for none
inline constexpr UINT CB_GETLBTEXT = 0x0148;     ///< wParam: the item, lParam: a buffer of CB_GETLBTEXTLEN + 1
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;  ///< wParam: the item; returns its text's length
inline constexpr UINT CB_SETCURSEL = 0x014E;     ///< wParam: the item, -1 for none; returns it, or CB_ERR for none
inline constexpr UINT CB_SETCUEBANNER = 0x1703;  ///< lParam: the text shown while no item is chosen
inline constexpr int CB_ERR = -1;

/// The drop-down list window: items of text, none chosen at first, none
/// chosen by adding one. The user's choice of an item (from the list, by
/// the arrow keys or the wheel) is sent to the dialog as CBN_SELCHANGE; a
/// choice made with CB_SETCURSEL is not.
class ComboBoxWidget : public QComboBox, public WindowProcedure {
 public:
  explicit ComboBoxWidget(QWidget* parent = nullptr);

  bool ClassProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CComboBox : public CWnd {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }

  /// Adds text as the last item. Returns its index.
  int AddString(const char* text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, ToParam(text))); }
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  /// The chosen item, or CB_ERR when none is.
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  /// Chooses item index; -1, or an index past the last, chooses none.
  int SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }
  /// The text of item index; empty when there is no such item.
  void GetLBText(int index, CString& text) const;
  /// Shows text in the box while no item is chosen.
  bool SetCueBanner(const char* text) { return SendMessage(CB_SETCUEBANNER, 0, ToParam(text)) != 0; }

 private:
  static LPARAM ToParam(const char* text) { return reinterpret_cast<LPARAM>(text); }
};
