/*
 * Binds CWnd objects to Qt widgets and routes messages between them. A map from widget to object
 * finds the receiver: SendMessage calls that object's WindowProc, which tries the message map and
 * then the widget's own ClassProc; a widget without an object goes straight to ClassProc. Attach
 * and Detach keep the map in step with m_hWnd, and a connection to the widget's destroyed signal
 * clears both when Qt deletes it. Wrappers made on demand sit in this map too, while a second map
 * owns them.
 */
#include "framework/cwnd.h"

#include "framework/button.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <unordered_map>

#include "framework/qt_text.h"

const CRuntimeClass CWnd::runtimeClass{"CWnd", nullptr, &CCmdTarget::runtimeClass};

namespace {

constexpr const char kIdProperty[] = "afxControlId";

std::unordered_map<HWND, CWnd*>& PermanentMap() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

/// Wrappers that FromHandle made for windows without a CWnd of their own.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& TemporaryMap() {
  static std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
  return map;
}

/// The wrapper FromHandle makes for a window without a CWnd of its own; it
/// deletes itself when its window goes.
class TemporaryWnd : public CWnd {
 public:
  explicit TemporaryWnd(HWND hwnd) : hwnd_(hwnd) {}

 protected:
  // Erasing the entry deletes this object, so nothing may touch it afterwards. The key comes from
  // hwnd_ because m_hWnd is already null by now.
  void PostNcDestroy() override { TemporaryMap().erase(hwnd_); }

 private:
  HWND hwnd_;
};

// Deletes the on-demand wrapper of hwnd, if there is one, so pointers to it that FromHandle
// returned earlier become invalid.
void DropTemporary(HWND hwnd) {
  auto& temporaries = TemporaryMap();
  auto it = temporaries.find(hwnd);
  if (it == temporaries.end()) return;
  std::unique_ptr<CWnd> wrapper = std::move(it->second);
  temporaries.erase(it);
  wrapper->Detach();
}

QString TextOf(HWND hwnd) {
  if (auto* edit = qobject_cast<QLineEdit*>(hwnd)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(hwnd)) return button->text();
  if (auto* label = qobject_cast<QLabel*>(hwnd)) return label->text();
  if (auto* combo = qobject_cast<QComboBox*>(hwnd)) return combo->currentText();
  return hwnd->windowTitle();
}

void SetTextOf(HWND hwnd, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(hwnd)) {
    edit->setText(text);  // the caret at the end, which the edit scrolls into view
  } else if (auto* button = qobject_cast<QAbstractButton*>(hwnd)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(hwnd)) {
    label->setText(text);
    // A label named for a screen reader says what it is by its name, and
    // what it shows by its description.
    if (!label->accessibleName().isEmpty()) label->setAccessibleDescription(text);
  } else {
    hwnd->setWindowTitle(text);
  }
}

}  // namespace

int GetWindowId(HWND hwnd) {
  if (!hwnd) return 0;
  return hwnd->property(kIdProperty).toInt();
}

void SetWindowId(HWND hwnd, int id) {
  if (hwnd) hwnd->setProperty(kIdProperty, id);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return 0;
  if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd)) return wnd->WindowProc(message, wParam, lParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The cast goes sideways: a control such as CheckBoxWidget inherits both its Qt class and
  // WindowProcedure. For other widgets it gives null and the result stays 0.
  if (auto* procedure = dynamic_cast<WindowProcedure*>(hwnd)) procedure->ClassProc(message, wParam, lParam, &result);
  return result;
}

// Only unbinds; the widget lives on.
CWnd::~CWnd() { Detach(); }

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto& map = PermanentMap();
  auto it = map.find(hwnd);
  return it == map.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* wnd = FromHandlePermanent(hwnd)) return wnd;
  auto wrapper = std::make_unique<TemporaryWnd>(hwnd);
  CWnd* raw = wrapper.get();
  // Attach must come before the wrapper enters TemporaryMap, since it drops the temporary
  // registered for hwnd and would delete this very object.
  raw->Attach(hwnd);
  TemporaryMap()[hwnd] = std::move(wrapper);
  return raw;
}

bool CWnd::Attach(HWND hwnd) {
  if (!hwnd || m_hWnd) return false;
  DropTemporary(hwnd);
  m_hWnd = hwnd;
  PermanentMap()[hwnd] = this;
  // Qt emits destroyed from the QObject destructor, when the widget part is already gone, so hwnd
  // serves only as a key here. PostNcDestroy comes last because it may delete this object.
  destroyed_ = QObject::connect(hwnd, &QObject::destroyed, [this, hwnd] {
    if (m_hWnd != hwnd) return;
    PermanentMap().erase(hwnd);
    m_hWnd = nullptr;
    PostNcDestroy();
  });
  return true;
}

HWND CWnd::Detach() {
  HWND hwnd = m_hWnd;
  if (!hwnd) return nullptr;
  QObject::disconnect(destroyed_);
  auto& map = PermanentMap();
  auto it = map.find(hwnd);
  // A later Attach by another object may have replaced the entry; that one must stay.
  if (it != map.end() && it->second == this) map.erase(it);
  m_hWnd = nullptr;
  return hwnd;
}

bool CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return false;
  CWnd* item = parent->GetDlgItem(static_cast<int>(id));
  if (!item) return false;
  // Read before DropTemporary, which deletes item when it is a wrapper.
  HWND hwnd = item->m_hWnd;
  if (item != this) {
    // Wrappers are found by FromHandlePermanent as well, so only their absence from TemporaryMap
    // shows that a real object holds the control.
    if (FromHandlePermanent(hwnd) == item && TemporaryMap().count(hwnd) == 0) return false;  // owned by another object
    DropTemporary(hwnd);
  }
  return m_hWnd == hwnd || Attach(hwnd);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) const {
  return ShowMessageBox(this, text, caption, type);
}

CWnd* CWnd::GetDlgItem(int id) const {
  if (!m_hWnd) return nullptr;
  // The search is recursive, so controls nested in inner widgets are found too.
  const auto children = m_hWnd->findChildren<QWidget*>();
  for (QWidget* child : children) {
    const QVariant childId = child->property(kIdProperty);
    // Without the isValid test, a child with no id would convert to 0 and match id 0.
    if (childId.isValid() && childId.toInt() == id) return FromHandle(child);
  }
  return nullptr;
}

void CWnd::GetWindowText(CString& text) const {
  if (!m_hWnd) {
    text.Empty();
    return;
  }
  text = FromQString(TextOf(m_hWnd));
}

void CWnd::SetWindowText(const char* text) {
  if (m_hWnd) SetTextOf(m_hWnd, ToQString(text ? text : ""));
}

void CWnd::UpdateWindow() const {
  if (m_hWnd && m_hWnd->isVisible()) m_hWnd->repaint();
}

bool CWnd::EnableWindow(bool enable) const {
  if (!m_hWnd) return false;
  const bool wasDisabled = !m_hWnd->isEnabled();
  m_hWnd->setEnabled(enable);
  return wasDisabled;
}

bool CWnd::IsWindowEnabled() const { return m_hWnd && m_hWnd->isEnabled(); }

void CWnd::CheckDlgButton(int id, UINT check) const {
  if (CWnd* button = GetDlgItem(id)) button->SendMessage(BM_SETCHECK, check);
}

UINT CWnd::IsDlgButtonChecked(int id) const {
  CWnd* button = GetDlgItem(id);
  // A missing control reads as unchecked.
  return button ? static_cast<UINT>(button->SendMessage(BM_GETCHECK)) : BST_UNCHECKED;
}

bool CWnd::ShowWindow(int command) const {
  if (!m_hWnd) return false;
  const bool wasVisible = m_hWnd->isVisible();
  m_hWnd->setVisible(command != SW_HIDE);
  return wasVisible;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // A handler that returns 0 still counts as handled; the bool, not the result, decides whether
  // DefWindowProc gets the message.
  if (OnWndMsg(message, wParam, lParam, &result)) return result;
  return DefWindowProc(m_hWnd, message, wParam, lParam);
}

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return false;
    *result = 0;
    return true;
  }
  const MessageMapEntry* entry = GetMessageMap()->Find(message, 0, 0);
  if (!entry) return false;
  *result = entry->call(*this, 0, reinterpret_cast<void*>(lParam));
  return true;
}

// For example, wParam 0x03000065 gives id 0x65 (101) and code 0x0300, EN_CHANGE. A button click
// has code 0, equal to CN_COMMAND, so ON_COMMAND entries match it.
bool CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), nullptr); }

bool CWnd::PreCreateWindow(CREATESTRUCT&) { return true; }

bool CWnd::DestroyWindow() {
  HWND hwnd = m_hWnd;
  if (!hwnd) return false;
  // Detaching first cuts the destroyed connection; otherwise deleting the widget would run
  // PostNcDestroy once there and again below.
  Detach();
  delete hwnd;
  PostNcDestroy();
  return true;
}

const MessageMap& CWnd::GetThisMessageMap() {
  static const MessageMap map(&CCmdTarget::GetThisMessageMap(), {});
  return map;
}
