// The modifier states a keydown carries from the page to the program: one bit each, bit i
// for the i-th of ModifierNames. The page is told the names at start (web_key_modifier_names)
// and sets bit i when KeyboardEvent.getModifierState(name) is true, so the bits are
// defined here alone.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "frontends/web/web_keys.h"

namespace tarnwick::web {

// getModifierState's names, in bit order.
inline constexpr std::array<std::string_view, 6> ModifierNames = {"Shift", "Control", "Alt",
                                                                  "Meta",  "NumLock", "AltGraph"};

// The names in bit order, a space between them: what the page is told.
std::string modifierNameList();

// The modifiers of `down` from the bits the page set.
void applyModifierBits(int bits, KeyDown& down);

}  // namespace tarnwick::web
