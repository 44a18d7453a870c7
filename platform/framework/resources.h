// Resources by number: dialog templates, menus, accelerators, toolbars,
// strings, pictures and the version block, looked up in the one resource
// module that the program's main sets.
#pragma once

#include <QIcon>
#include <QImage>
#include <span>
#include <string_view>

#include "framework/afx_types.h"
#include "framework/styles.h"
#include "text/cstring.h"

/// One control of a dialog template; positions and sizes in dialog units.
struct DLGITEMTEMPLATE {
  const char* windowClass;  ///< "BUTTON", "EDIT", "STATIC", "COMBOBOX" or "msctls_progress32"
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  int id;  ///< IDC_STATIC for none
  const char* text;
  int resource = 0;  ///< the icon's number, for an SS_ICON static
  /// The name a screen reader speaks for the control, where the label before
  /// it says too little; nullptr: the label's text, or the control's own.
  const char* name = nullptr;
};

/// A dialog box: its frame, font and controls in creation and tab order.
struct DLGTEMPLATE {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  const char* caption;
  int pointSize;
  const char* typeface;
  std::span<const DLGITEMTEMPLATE> items;
};

/// A menu item; a null text is a separator.
struct MENUITEMTEMPLATE {
  const char* text;
  UINT id;
};
/// A pop-up menu of the menu bar.
struct MENUPOPUPTEMPLATE {
  const char* text;
  std::span<const MENUITEMTEMPLATE> items;
};
struct MENUTEMPLATE {
  std::span<const MENUPOPUPTEMPLATE> popups;
};

// Accelerator flags and the virtual keys the tables use.
inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;
inline constexpr WORD VK_BACK = 0x08;
inline constexpr WORD VK_TAB = 0x09;
inline constexpr WORD VK_RETURN = 0x0D;
inline constexpr WORD VK_ESCAPE = 0x1B;
inline constexpr WORD VK_INSERT = 0x2D;
inline constexpr WORD VK_DELETE = 0x2E;
inline constexpr WORD VK_F1 = 0x70;
inline constexpr WORD VK_F6 = 0x75;

/// One accelerator: key with exactly the modifiers of fVirt gives cmd.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};

/// A toolbar: its button image size and its items (0: a separator).
struct TOOLBARTEMPLATE {
  WORD version;
  WORD width;
  WORD height;
  std::span<const UINT> items;
};

/// One string of the string table.
struct STRINGTABLEENTRY {
  UINT id;
  const char* text;
};

/// The version block.
struct VERSIONINFO {
  WORD fileVersion[4];
  WORD productVersion[4];
  DWORD fileFlagsMask;
  DWORD fileFlags;
  DWORD fileOS;
  DWORD fileType;
  DWORD fileSubtype;
  const char* stringBlock;                    ///< language and code page, "040904b0"
  std::span<const STRINGTABLEENTRY> strings;  ///< unused ids; the texts are "Key\0Value" pairs
  WORD translationLanguage;
  WORD translationCodePage;
};

template <class T>
struct NumberedResource {
  int id;
  T resource;
};
/// A picture, by the path of its bytes in the program's Qt resources.
using FileResource = NumberedResource<const char*>;

struct ResourceModule {
  std::span<const NumberedResource<const DLGTEMPLATE*>> dialogs;
  std::span<const NumberedResource<const MENUTEMPLATE*>> menus;
  std::span<const NumberedResource<std::span<const ACCEL>>> accelerators;
  std::span<const NumberedResource<const TOOLBARTEMPLATE*>> toolbars;
  std::span<const FileResource> icons;
  std::span<const FileResource> bitmaps;
  std::span<const STRINGTABLEENTRY> strings;
  const VERSIONINFO* version = nullptr;
  /// The start of the program's catalogues in its Qt resources
  /// (":/program/i18n/program", each "<start>_<language>.qm"); nullptr: none.
  const char* translations = nullptr;
};

/// Makes module the one whose resources every lookup below finds, and
/// returns the one before. The program's main (and each test's) sets it
/// before anything is loaded; until then, and after nullptr, every lookup
/// finds nothing.
const ResourceModule* AfxSetResourceModule(const ResourceModule* module);

const DLGTEMPLATE* AfxFindDialogTemplate(int id);
const MENUTEMPLATE* AfxFindMenu(int id);
std::span<const ACCEL> AfxFindAccelerators(int id);
const TOOLBARTEMPLATE* AfxFindToolbar(int id);
const VERSIONINFO* AfxFindVersionInfo();
/// The start of the module's catalogues; nullptr when it has none.
const char* AfxFindTranslations();
/// Every string of the table, in its order, as it is written.
std::vector<STRINGTABLEENTRY> AfxStringTable();

/// The string id, in the user's language; false (and text empty) when there is none.
bool AfxLoadString(UINT id, CString& text);
/// The icon id with all its images; a null icon when there is none.
QIcon AfxLoadIcon(int id);
/// The image of icon id nearest to size × size pixels; null when none.
QImage AfxLoadIconImage(int id, int size);
/// The bitmap id; null when there is none.
QImage AfxLoadBitmap(int id);
