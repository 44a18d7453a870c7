// Message maps and command targets.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "framework/afx_types.h"
#include "framework/cobject.h"

class CCmdTarget;
class CCmdUI;
struct CREATESTRUCT;

// Messages and notification codes that message maps bind.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT CBN_SELCHANGE = 1;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT CN_COMMAND = 0;
inline constexpr UINT CN_UPDATE_COMMAND_UI = static_cast<UINT>(-1);

/// One binding: message, notification code and id to a handler.
struct MessageMapEntry {
  UINT message;
  UINT code;
  UINT id;
  /// Calls the handler on target; extra is the message's data
  /// (CCmdUI* for updates, CREATESTRUCT* for WM_CREATE). Returns its result.
  std::function<LRESULT(CCmdTarget& target, UINT id, void* extra)> call;
};

/// A class's bindings, chained to its base class's map.
class MessageMap {
 public:
  MessageMap(const MessageMap* base, std::initializer_list<MessageMapEntry> entries) : base_(base), entries_(entries) {}

  /// The first entry for message, code and id in this map or its bases, or nullptr.
  const MessageMapEntry* Find(UINT message, UINT code, UINT id) const;

 private:
  const MessageMap* base_;
  std::vector<MessageMapEntry> entries_;
};

/// A command (menu item, accelerator, button) to a member void T::f().
template <class T>
MessageMapEntry ON_COMMAND(UINT id, void (T::*handler)()) {
  return {WM_COMMAND, CN_COMMAND, id, [handler](CCmdTarget& t, UINT, void*) -> LRESULT {
            (static_cast<T&>(t).*handler)();
            return 1;
          }};
}

/// A click on button id to a member void T::f().
template <class T>
MessageMapEntry ON_BN_CLICKED(UINT id, void (T::*handler)()) {
  return ON_COMMAND(id, handler);
}

/// Notification code from control id (EN_CHANGE, CBN_SELCHANGE, ...) to a
/// member void T::f().
template <class T>
MessageMapEntry ON_CONTROL(UINT code, UINT id, void (T::*handler)()) {
  return {WM_COMMAND, code, id, [handler](CCmdTarget& t, UINT, void*) -> LRESULT {
            (static_cast<T&>(t).*handler)();
            return 1;
          }};
}

/// A change of edit id's text, typed or set by the program, to void T::f().
template <class T>
MessageMapEntry ON_EN_CHANGE(UINT id, void (T::*handler)()) {
  return ON_CONTROL(EN_CHANGE, id, handler);
}

/// The user's choice of an item in combo box id to void T::f().
template <class T>
MessageMapEntry ON_CBN_SELCHANGE(UINT id, void (T::*handler)()) {
  return ON_CONTROL(CBN_SELCHANGE, id, handler);
}

/// A command to a member bool T::f(UINT id); false passes it on.
template <class T>
MessageMapEntry ON_COMMAND_EX(UINT id, bool (T::*handler)(UINT)) {
  return {WM_COMMAND, CN_COMMAND, id,
          [handler](CCmdTarget& t, UINT nID, void*) -> LRESULT { return (static_cast<T&>(t).*handler)(nID) ? 1 : 0; }};
}

/// The state query of command id (enabled, checked) to void T::f(CCmdUI*).
template <class T>
MessageMapEntry ON_UPDATE_COMMAND_UI(UINT id, void (T::*handler)(CCmdUI*)) {
  return {WM_COMMAND, CN_UPDATE_COMMAND_UI, id, [handler](CCmdTarget& t, UINT, void* extra) -> LRESULT {
            (static_cast<T&>(t).*handler)(static_cast<CCmdUI*>(extra));
            return 1;
          }};
}

/// Window creation to int T::OnCreate(CREATESTRUCT*); -1 refuses it.
template <class T>
MessageMapEntry ON_WM_CREATE(int (T::*handler)(CREATESTRUCT*)) {
  return {WM_CREATE, 0, 0, [handler](CCmdTarget& t, UINT, void* extra) -> LRESULT {
            return (static_cast<T&>(t).*handler)(static_cast<CREATESTRUCT*>(extra));
          }};
}

/// The state of a command's user-interface item, as its update handler sets it.
class CCmdUI {
 public:
  UINT m_nID = 0;
  bool m_bEnabled = true;
  int m_nCheck = 0;
  bool m_bEnableChanged = false;
  bool m_bCheckChanged = false;

  virtual ~CCmdUI() = default;
  virtual void Enable(bool on = true) {
    m_bEnabled = on;
    m_bEnableChanged = true;
  }
  virtual void SetCheck(int check = 1) {
    m_nCheck = check;
    m_bCheckChanged = true;
  }
};

/// Passed as extra with CN_COMMAND to ask whether a handler exists, without
/// running it.
void* AfxCommandQuery();

/// An object that receives commands through its message map.
class CCmdTarget : public CObject {
 public:
  static const CRuntimeClass runtimeClass;
  const CRuntimeClass* GetRuntimeClass() const override { return &runtimeClass; }

  /// Runs the handler of command id with notification code (CN_COMMAND,
  /// BN_CLICKED, CN_UPDATE_COMMAND_UI with extra a CCmdUI*). Returns true
  /// when a handler ran; with CN_COMMAND and extra AfxCommandQuery(), only
  /// tells whether one would.
  virtual bool OnCmdMsg(UINT id, UINT code, void* extra);

  static const MessageMap& GetThisMessageMap();
  virtual const MessageMap* GetMessageMap() const { return &GetThisMessageMap(); }
};
