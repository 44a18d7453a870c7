// Accelerator table 128: the main frame's keys.
#include "res/quarnel_resources.h"
#include "res/resource.h"

namespace {

/// Every key counts with exactly its modifiers and highlights no menu.
constexpr BYTE kKey = FVIRTKEY | FNOINVERT;

constexpr ACCEL kAccelerators[] = {
    {kKey | FCONTROL, 'C', ID_EDIT_COPY},
    {kKey | FCONTROL, 'D', ID_FILE_OPEN},
    {kKey | FCONTROL, 'U', ID_FILE_UNITE},
    {kKey | FCONTROL, 'V', ID_EDIT_PASTE},
    {kKey | FALT, VK_BACK, ID_EDIT_UNDO},
    {kKey | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {kKey, VK_F6, ID_NEXT_PANE},
    {kKey | FSHIFT, VK_F6, ID_PREV_PANE},
    {kKey | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {kKey | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {kKey | FCONTROL, 'X', ID_EDIT_CUT},
    {kKey | FALT, 'X', ID_APP_EXIT},
    {kKey | FCONTROL, 'Z', ID_EDIT_UNDO},
};

}  // namespace

constinit const std::span<const ACCEL> kMainAccelerators = kAccelerators;
