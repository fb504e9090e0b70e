// The hall of fame's table rules: score entries, the twelve slots and the insertion rule.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::halloffame {

// Slots 1..TableSize form the table; slot 0 is unused; slot TableSize + 1 only receives
// the entry pushed out of the last place.
inline constexpr int TableSize = 10;
inline constexpr int SlotCount = 12;
// The caller's score after it entered the table, so that it cannot enter twice.
inline constexpr float EnteredScore = -100.0f;
// An empty slot's name: ten spaces.
inline constexpr std::string_view EmptyName = "          ";
// The longest name kept: the longest line the player can type.
inline constexpr std::size_t NameLimit = 255;

struct ScoreEntry {
  std::string name{EmptyName};
  float score = 0.0f;
  bool operator==(const ScoreEntry&) const = default;
};

// Twelve slots, all empty (ten-space names, score 0) when created.
struct HallOfFame {
  std::array<ScoreEntry, SlotCount> slots{};

  ScoreEntry& operator[](int slot) { return slots[static_cast<std::size_t>(slot)]; }
  const ScoreEntry& operator[](int slot) const { return slots[static_cast<std::size_t>(slot)]; }
};

// Fills slots 1..10 from `fileEntries` (the entries a score file holds, in its order;
// slots past its end are left empty), one slot at a time as the file is read, and the
// first slot whose score is strictly less than `score` takes the new entry.
// Then `askName` is called once for the name, the slot's entry moves to the next slot and
// every later file entry one slot further down (the file's last one read falls out at
// slot 11), and `score` becomes EnteredScore. At most one entry is placed per call.
// Returns the slot taken (1..10), or 0 when the score did not enter.
int fillHallOfFame(HallOfFame& table, std::span<const ScoreEntry> fileEntries, float& score,
                   const std::function<std::string()>& askName);

// Places a finished entry into the table that `fileEntries` give now, by the same rule.
// Used after the file was read again under the lock. Returns the slot taken or 0.
int mergeEntry(HallOfFame& table, std::span<const ScoreEntry> fileEntries, const ScoreEntry& entry);

// The name as the score file can hold it: a double quote (which would end the name)
// becomes an apostrophe; a carriage return, line feed or byte 26 (which would end the
// line or the file) becomes a space; the name is cut to NameLimit characters.
std::string storableName(std::string_view name);

}  // namespace tarnwick::halloffame
