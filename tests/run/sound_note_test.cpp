// The note after a run without sound: one short line naming the cause and the way out.
#include "run/sound_note.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::run {
namespace {

// Checks the one-line note that soundOffNote builds from a cause. Short causes are compared word
// for word, and awkward ones only by shape: at most 79 bytes, the fixed opening and ending intact,
// and printable ASCII throughout. Two closing checks pin down how a control byte is replaced and
// how a long cause is cut.
TEST(SoundNote, OneLineWithinTheRowNamingTheCauseAndMute) {
  struct Case {
    const char* name;
    std::string cause;
    std::string note;  // empty: only the shape is checked
  };
  const Case cases[] = {
      {"no device", "no sound device found",
       "tarnwick: played without sound (no sound device found); --mute skips this note"},
      {"no sound system", "no sound system found",
       "tarnwick: played without sound (no sound system found); --mute skips this note"},
      {"busy", "sound device busy",
       "tarnwick: played without sound (sound device busy); --mute skips this note"},
      {"not permitted", "sound not permitted",
       "tarnwick: played without sound (sound not permitted); --mute skips this note"},
      {"a long cause is cut",
       "ALSA: Couldn't open audio device: No such file or directory, and more besides", ""},
      {"control codes never reach the terminal", "no\033[2J\r\ndevice\t\x7f", ""},
      {"UTF-8 shows as question marks", "caf\xC3\xA9", ""},
  };
  for (const Case& c : cases) {
    const std::string note = soundOffNote(c.cause);
    if (!c.note.empty()) {
      EXPECT_EQ(note, c.note) << c.name;
    }
    // The fixed words take 32 bytes before the cause and 25 after it, which leaves 22. "no sound
    // device found" has 21 and fits whole, giving a note of 78.
    EXPECT_LE(note.size(), 79u) << c.name << ": " << note;
    EXPECT_TRUE(note.starts_with("tarnwick: played without sound (")) << c.name << ": " << note;
    EXPECT_TRUE(note.ends_with("); --mute skips this note")) << c.name << ": " << note;
    for (char ch : note) {
      // Where char is signed, bytes above 127 are negative and fail the first comparison; where it
      // is unsigned they fail the second. The int cast prints a number instead of the raw byte.
      EXPECT_TRUE(ch >= ' ' && ch <= '~') << c.name << ": byte " << int(ch) << " in " << note;
    }
  }
  // One control byte becomes one question mark. The octal escape ends after three digits, so the b
  // stays a letter of its own, whereas a hex escape would swallow it.
  EXPECT_EQ(soundOffNote("a\033b"), "tarnwick: played without sound (a?b); --mute skips this note");
  // A long cause must be cut to fill the limit exactly, with the ending still in place.
  EXPECT_EQ(soundOffNote(std::string(100, 'x')).size(), 79u);
}

}  // namespace
}  // namespace tarnwick::run
