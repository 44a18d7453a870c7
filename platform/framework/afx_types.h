// Basic types and constants of the application framework.
#pragma once

#include <cstdint>

#include "msgbox/msgbox.h"  // UINT; IDOK, IDCANCEL: a dialog ends with a box's answers

class QWidget;

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BYTE = std::uint8_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;

/// A window handle: the Qt widget that is the window.
using HWND = QWidget*;

/// The low and the high 16 bits of a message parameter.
constexpr WORD LOWORD(std::uintptr_t value) { return static_cast<WORD>(value & 0xFFFFu); }
constexpr WORD HIWORD(std::uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFFu); }
