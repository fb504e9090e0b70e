// The one line said after a run that had no sound: why, in plain words, and how to go without it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::run {

// The longest the note may be: one row of an 80-column terminal with the cursor still on it.
inline constexpr std::size_t SoundNoteColumns = 79;

// "tarnwick: played without sound (CAUSE); --mute skips this note", on one line of at most
// SoundNoteColumns columns: a long cause is cut, and anything but printable ASCII in it
// shows as "?", so the note never moves the cursor. No line end.
std::string soundOffNote(std::string_view cause);

}  // namespace tarnwick::run
