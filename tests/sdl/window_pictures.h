// What the window tests compare against: the console font the window draws with, and the
// picture the window would show of a headless run's last screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "frontends/textmode/cp437_glyphs.h"

namespace tarnwick::testing {

// The installed console font's glyphs; throws, naming console-data, where it is missing.
textmode::Cp437Glyphs debianGlyphs();

// The final screen of a headless, muted run of `replay`, as the window draws it in a box of
// `width` x `height`, blinking cells on.
std::vector<std::uint32_t> headlessPicture(const std::filesystem::path& replay, int width,
                                           int height);

}  // namespace tarnwick::testing
