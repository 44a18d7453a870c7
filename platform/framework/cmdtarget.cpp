/*
 * Routes a command to its handler by searching the target's message map, then its bases' maps.
 */
#include "framework/cmdtarget.h"

const CRuntimeClass CObject::runtimeClass{"CObject", nullptr, nullptr};
const CRuntimeClass CCmdTarget::runtimeClass{"CCmdTarget", nullptr, &CObject::runtimeClass};

const MessageMapEntry* MessageMap::Find(UINT message, UINT code, UINT id) const {
  // Starts at the most derived map, so its binding hides a base's for the same key.
  for (const MessageMap* map = this; map; map = map->base_) {
    for (const MessageMapEntry& entry : map->entries_) {
      if (entry.message == message && entry.code == code && entry.id == id) return &entry;
    }
  }
  return nullptr;
}

const MessageMap& CCmdTarget::GetThisMessageMap() {
  static const MessageMap map(nullptr, {});
  return map;
}

void* AfxCommandQuery() {
  // Only its address counts, as a unique marker.
  static char marker;
  return &marker;
}

bool CCmdTarget::OnCmdMsg(UINT id, UINT code, void* extra) {
  const MessageMapEntry* entry = GetMessageMap()->Find(WM_COMMAND, code, id);
  if (!entry) return false;
  // Must precede the call; answers true even for an ON_COMMAND_EX handler that would return false.
  if (code == CN_COMMAND && extra == AfxCommandQuery()) return true;
  return entry->call(*this, id, extra) != 0;
}
