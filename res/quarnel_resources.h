// The resource data of Quarnel, as the resource module lists it.
#pragma once

#include "resources.h"

extern const DLGTEMPLATE kDivideDialog;
extern const DLGTEMPLATE kUniteDialog;
