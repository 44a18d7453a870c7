// The module of Quarnel's resources, which each program's main sets.
#include "res/quarnel_resources.h"
#include "res/resource.h"

namespace {

// Each kind of resource has its own table, so a number needs to be unique only within its kind:
// 131 is the Unite dialog here and the Unite icon in kIcons.
constexpr NumberedResource<const DLGTEMPLATE*> kDialogs[] = {
    {IDD_ABOUTBOX, &kAboutDialog},
    {IDD_DIVIDE, &kDivideDialog},
    {IDD_UNITE, &kUniteDialog},
};

constexpr NumberedResource<const MENUTEMPLATE*> kMenus[] = {
    {IDR_MAINFRAME, &kMainMenu},
};

// Not constexpr like its neighbours: they store addresses, while this one copies a span whose
// value is set in another source file. That span is constinit, so it is filled before this copy is
// made.
const NumberedResource<std::span<const ACCEL>> kAccelerators[] = {
    {IDR_MAINFRAME, kMainAccelerators},
};

constexpr NumberedResource<const TOOLBARTEMPLATE*> kToolbars[] = {
    {IDR_MAINFRAME, &kMainToolbar},
};

constexpr FileResource kIcons[] = {
    {IDR_MAINFRAME, ":/quarnel/icon128.ico"},
    {IDI_DIVIDE, ":/quarnel/icon129.ico"},
    {IDI_UNITE, ":/quarnel/icon131.ico"},
};

constexpr FileResource kBitmaps[] = {
    {IDR_MAINFRAME, ":/quarnel/toolbar128.bmp"},
};

}  // namespace

const ResourceModule kQuarnelModule{
    .dialogs = kDialogs,
    .menus = kMenus,
    .accelerators = kAccelerators,
    .toolbars = kToolbars,
    .icons = kIcons,
    .bitmaps = kBitmaps,
    .strings = kStringTable,
    .version = &kVersionInfo,
    .translations = ":/quarnel/i18n/quarnel",
};
