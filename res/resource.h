// Numbers of Quarnel's resources, commands and controls.
#pragma once

#include "framework/afx_ids.h"

inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_DIVIDE = 130;
inline constexpr int IDD_UNITE = 131;
inline constexpr int IDI_DIVIDE = 129;
// Shares 131 with IDD_UNITE without a clash, since dialogs and icons are listed in separate
// tables.
inline constexpr int IDI_UNITE = 131;
inline constexpr int VS_VERSION_INFO = 1;

// Both dialogs use the same numbers for source, target, progress bar, Browse and speed line, so
// code such as DialogTest::Browse can drive either one. Renumbering affects both.
inline constexpr int IDC_SOURCE = 1000;
inline constexpr int IDC_TARGET = 1001;
inline constexpr int IDC_PIECE_SIZE = 1002;
inline constexpr int IDC_PROGRESS = 1003;
inline constexpr int IDC_BROWSE = 1004;
inline constexpr int IDC_COMMON_SIZES = 1005;
inline constexpr int IDC_PIECE_COUNT = 1006;
inline constexpr int IDC_SPEED = 1007;
inline constexpr int IDC_REMOVE_PIECES = 1008;
inline constexpr int IDC_RECOVERY_PIECES = 1010;
inline constexpr int IDC_RECOVERY_COUNT = 1011;

inline constexpr UINT ID_FILE_UNITE = 32771;
