// The object spawner: scout ships, cruisers, geods and black holes in the newest row.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace tarnwick::pit {

// Places zero or more objects on row 23 inside the channel of the newest row; never a
// line end. Expects colour 7 and leaves colour 7.
void spawnObjects(const std::int16_t& leftWall, const std::int16_t& gapWidth,
                  const std::int16_t& spawnBias, console::Console& console);

}  // namespace tarnwick::pit
