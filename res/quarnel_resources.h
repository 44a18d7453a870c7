// The resource data of Quarnel, as the resource module lists it.
#pragma once

#include <span>

#include "framework/resources.h"

/// Dialog templates 100 (About), 130 (Divide file) and 131 (Unite File).
extern const DLGTEMPLATE kAboutDialog;
extern const DLGTEMPLATE kDivideDialog;
extern const DLGTEMPLATE kUniteDialog;

/// Menu, accelerator table and toolbar 128 of the main frame.
extern const MENUTEMPLATE kMainMenu;
extern const std::span<const ACCEL> kMainAccelerators;
extern const TOOLBARTEMPLATE kMainToolbar;

/// Every row of the string table, in ascending order of the numbers.
extern const std::span<const STRINGTABLEENTRY> kStringTable;

/// Version information 1.
extern const VERSIONINFO kVersionInfo;

/// Every table above, by number: the module that each program's main hands
/// to AfxSetResourceModule.
extern const ResourceModule kQuarnelModule;
