// Toolbar 128: the main frame's buttons; their images are bitmap 128.
#include "res/quarnel_resources.h"
#include "res/resource.h"

namespace {

constexpr UINT kButtons[] = {ID_FILE_OPEN, ID_FILE_UNITE, ID_SEPARATOR, ID_APP_ABOUT};

}  // namespace

const TOOLBARTEMPLATE kMainToolbar{1, 16, 15, kButtons};
