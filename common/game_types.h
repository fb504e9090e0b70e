// Types and glyphs that the game, the pit and the screens share.
#pragma once

#include <cstdint>

namespace tarnwick {

// Why the current pit ended; PitCompleted also while the pit goes on.
enum class EndReason : std::int16_t {
  PitCompleted = 0,
  StrengthExhausted = 1,
  CruiserCollision = 2,
  PlayerQuit = 5,
};

// Code page 437 codes of the things on the screen.
namespace glyph {
inline constexpr std::uint8_t WallGlyph = 177;
inline constexpr std::uint8_t ScoutGlyph = 1;
inline constexpr std::uint8_t CruiserGlyph = 2;
inline constexpr std::uint8_t GeodGlyph = 15;
inline constexpr std::uint8_t BlackHoleGlyph = 248;
inline constexpr std::uint8_t TrailGlyph = 249;
inline constexpr std::uint8_t ShipGlyph = 157;
inline constexpr std::uint8_t WreckGlyph = 254;
}  // namespace glyph

}  // namespace tarnwick
