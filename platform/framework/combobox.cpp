/*
 * Answers the CB_ messages on a Qt combo box and reads an item's text back through them. Each call
 * of CComboBox is a message: the CWnd bound to the widget sees it first, and what its message map
 * leaves reaches ClassProc by way of DefWindowProc.
 */
#include "framework/combobox.h"

#include <cstring>
#include <string>

#include "framework/qt_text.h"

const CRuntimeClass CComboBox::runtimeClass{"CComboBox", nullptr, &CWnd::runtimeClass};

ComboBoxWidget::ComboBoxWidget(QWidget* parent) : QComboBox(parent) {}

bool ComboBoxWidget::ClassProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const int index = static_cast<int>(wParam);
  // With three items, 0 to 2 pass; 3 fails, and so does -1, which survives the casts to WPARAM and
  // back.
  const bool item = index >= 0 && index < count();
  switch (message) {
    case CB_ADDSTRING: {
      const int chosen = currentIndex();
      addItem(ToQString(reinterpret_cast<const char*>(lParam)));
      setCurrentIndex(chosen);  // Qt chooses the first item added; the list box does not.
      *result = count() - 1;
      return true;
    }
    case CB_GETCOUNT:
      *result = count();
      return true;
    case CB_GETCURSEL:
      *result = currentIndex() < 0 ? CB_ERR : currentIndex();
      return true;
    case CB_SETCURSEL:
      setCurrentIndex(item ? index : -1);
      *result = item ? index : CB_ERR;
      return true;
    // The length is taken after the same conversion that CB_GETLBTEXT makes, so the two agree on
    // the size.
    case CB_GETLBTEXTLEN:
      *result = item ? static_cast<LRESULT>(FromQString(itemText(index)).str().size()) : CB_ERR;
      return true;
    case CB_GETLBTEXT: {
      if (!item) {
        *result = CB_ERR;
        return true;
      }
      const std::string text = FromQString(itemText(index)).str();
      std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
      *result = static_cast<LRESULT>(text.size());
      return true;
    }
    case CB_SETCUEBANNER:
      setPlaceholderText(ToQString(reinterpret_cast<const char*>(lParam)));
      *result = 1;
      return true;
    default:
      return false;
  }
}

void CComboBox::GetLBText(int index, CString& text) const {
  const LRESULT length = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (length == CB_ERR) {
    text.Empty();
    return;
  }
  // The extra byte takes the terminator: "Mono" has length 4, five bytes are copied, and the
  // resize drops the last. Without a window both messages return 0 and the text comes out empty.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(static_cast<std::size_t>(length));
  text = CString(std::move(buffer));
}
