// A keydown's modifier bits as the page sets them from the names it is told.
#include "frontends/web/web_modifiers.h"

#include <gtest/gtest.h>

namespace tarnwick::web {
namespace {

// What a keydown's modifiers hold, as text.
std::string held(const KeyDown& down) {
  std::string out;
  if (down.modifiers.shift) out += "shift ";
  if (down.modifiers.ctrl) out += "ctrl ";
  if (down.modifiers.alt) out += "alt ";
  if (down.modifiers.meta) out += "meta ";
  if (down.modifiers.numLock) out += "numlock ";
  if (down.altGraph) out += "altgraph ";
  return out;
}

TEST(WebModifiers, EachNamedBitSetsItsOwnModifier) {
  EXPECT_EQ(modifierNameList(), "Shift Control Alt Meta NumLock AltGraph");
  // getModifierState's name, and what its bit alone must set.
  const std::pair<const char*, const char*> cases[] = {
      {"Shift", "shift "}, {"Control", "ctrl "},    {"Alt", "alt "},
      {"Meta", "meta "},   {"NumLock", "numlock "}, {"AltGraph", "altgraph "},
  };
  for (const auto& [name, expected] : cases) {
    SCOPED_TRACE(name);
    int bit = -1;
    for (std::size_t i = 0; i < ModifierNames.size(); ++i) {
      if (ModifierNames[i] == name) bit = static_cast<int>(i);
    }
    ASSERT_GE(bit, 0);
    KeyDown down;
    down.modifiers.shift = true;  // cleared unless its bit is set
    applyModifierBits(1 << bit, down);
    EXPECT_EQ(held(down), expected);
  }
  KeyDown all;
  applyModifierBits((1 << ModifierNames.size()) - 1, all);
  EXPECT_EQ(held(all), "shift ctrl alt meta numlock altgraph ");
}

}  // namespace
}  // namespace tarnwick::web
