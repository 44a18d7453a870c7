// The module of Quarnel's resources: registered when the program starts.
#include "quarnel_resources.h"
#include "resource.h"

namespace {

constexpr NumberedResource<const DLGTEMPLATE*> kDialogs[] = {
    {IDD_DIVIDE, &kDivideDialog},
    {IDD_UNITE, &kUniteDialog},
};

constexpr FileResource kIcons[] = {
    {IDR_MAINFRAME, ":/quarnel/icon128.ico"},
    {IDI_DIVIDE, ":/quarnel/icon129.ico"},
    {IDI_UNITE, ":/quarnel/icon131.ico"},
};

constexpr FileResource kBitmaps[] = {
    {IDR_MAINFRAME, ":/quarnel/toolbar128.bmp"},
};

const ResourceModule kModule{
    .dialogs = kDialogs,
    .menus = {},
    .accelerators = {},
    .toolbars = {},
    .icons = kIcons,
    .bitmaps = kBitmaps,
    .strings = {},
    .version = nullptr,
};

const bool kRegistered = AfxRegisterResourceModule(&kModule);

}  // namespace

/// Quarnel's resource module (registered at start-up already).
const ResourceModule& QuarnelResources() {
  (void)kRegistered;
  return kModule;
}
