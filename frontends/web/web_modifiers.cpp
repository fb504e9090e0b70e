// A keydown's modifier bits.
#include "frontends/web/web_modifiers.h"

namespace tarnwick::web {

// Both functions walk ModifierNames in order, one to list the names for the page, the other to
// read bit i into a keydown.
std::string modifierNameList() {
  std::string list;
  for (std::string_view name : ModifierNames) {
    if (!list.empty()) list += ' ';
    list += name;
  }
  return list;
}

void applyModifierBits(int bits, KeyDown& down) {
  // Must follow the order of ModifierNames: bits 9 (binary 1001) sets shift and meta and clears
  // the rest.
  bool* const fields[ModifierNames.size()] = {&down.modifiers.shift,   &down.modifiers.ctrl,
                                              &down.modifiers.alt,     &down.modifiers.meta,
                                              &down.modifiers.numLock, &down.altGraph};
  for (std::size_t i = 0; i < ModifierNames.size(); ++i) *fields[i] = (bits >> i & 1) != 0;
}

}  // namespace tarnwick::web
