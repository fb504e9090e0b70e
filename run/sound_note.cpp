// The note after a run without sound.
#include "run/sound_note.h"

namespace tarnwick::run {

namespace {
constexpr std::string_view Opening = "tarnwick: played without sound (";
constexpr std::string_view Closing = "); --mute skips this note";
}  // namespace

std::string soundOffNote(std::string_view cause) {
  // The fixed parts take 32 and 25 characters, so 22 of the 79 columns are left for the cause, and
  // a longer one keeps its first 22 characters.
  const std::size_t room = SoundNoteColumns - Opening.size() - Closing.size();
  if (cause.size() > room) cause = cause.substr(0, room);
  std::string note(Opening);
  for (char c : cause) note += c >= ' ' && c <= '~' ? c : '?';
  note += Closing;
  return note;
}

}  // namespace tarnwick::run
