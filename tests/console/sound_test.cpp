// The sound service on a virtual clock: the game's tunes, the queue's timing, the faults.
#include "console/sound.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "console/error_stop.h"

namespace tarnwick::console {
namespace {

// A clock that moves only when the service waits, or when the test moves it.
struct VirtualClock : GameClock {
  double t = 0;
  std::vector<double> sleeps;
  double now() override { return t; }
  void sleepUntil(double deadline) override {
    sleeps.push_back(deadline);
    if (deadline > t) t = deadline;
  }
};

// Keeps every entry handed over, and the clock when it was handed over.
struct RecordingAudio : AudioOut {
  explicit RecordingAudio(VirtualClock& c) : clock(c) {}
  void schedule(const ToneEntry& entry) override {
    entries.push_back(entry);
    handedAt.push_back(clock.t);
  }
  std::vector<int> soundingFrequencies() const {
    std::vector<int> out;
    for (const ToneEntry& e : entries) {
      if (e.frequency != 0) out.push_back(e.frequency);
    }
    return out;
  }
  VirtualClock& clock;
  std::vector<ToneEntry> entries;
  std::vector<double> handedAt;
};

struct SoundFixture : ::testing::Test {
  VirtualClock clock;
  RecordingAudio audio{clock};
  SoundService sound{clock, audio};
};

constexpr double Near = 1e-9;
constexpr MusicState StartUp{};  // tempo 120, length 4, octave 4, foreground

MusicState background(int tempo, int length, int octave) {
  return MusicState{tempo, length, octave, false, 7};
}

// Every string the game plays, each from the start-up state on an idle queue.
struct TuneCase {
  const char* name;
  const char* music;
  int entries;
  double seconds;     // from the first entry's start to the last one's end
  double callerHeld;  // how long playMusic holds its caller
  MusicState after;
  std::vector<int> firstTones;  // the first sounding frequencies, in Hz
};

const std::vector<TuneCase> GameTunes = {
    {"new game / after a black hole", "MBT120N0", 1, 0.5, 0, background(120, 4, 4), {}},
    {"bonus ship",
     "MFT120L16CCDDEECCFFDDBBABCDEFG",
     42,
     21 * 0.125,
     21 * 0.125,
     MusicState{120, 16, 4, true, 7},
     {1047, 1047, 1175, 1175, 1319, 1319, 1047}},
    {"bonus", "MBT120L8CEG", 6, 3 * 0.25, 0, background(120, 8, 4), {1047, 1319, 1568}},
    {"strength exhausted",
     "MBT240L32BAGFEDCBAGFEDCBAGFEDCBAGFEDCBAGFEDCBAGFEDCBAGFEDC",
     98,
     49.0 / 32,
     30.0 / 32,
     background(240, 32, 4),
     {1976, 1760, 1568, 1397, 1319, 1175, 1047, 1976}},
    {"cruiser collision",
     "MBO0T120L16CDCDEDEFEFGFGAGABABCBCDCDCO4",
     52,
     26 * 0.125,
     7 * 0.125,
     background(120, 16, 4),
     {65, 73, 65, 73, 82, 73, 82, 87, 82, 87, 98, 87, 98, 110, 98, 110, 123, 110, 123, 65}},
    {"escape",
     "MBT120L32O4ACBDGEFP48O2FEGDBCAP48O3ACBDGEF",
     44,
     21 * 0.0625 + 2.0 / 24,
     3 * 0.0625,
     background(120, 32, 3),
     {1760, 1047, 1976, 1175, 1568, 1319, 1397, 349, 330, 392, 294,
      494,  262,  440,  880,  523,  988,  587,  784, 659, 699}},
    {"scout", "MBT120GFE", 6, 3 * 0.5, 0, background(120, 4, 4), {1568, 1397, 1319}},
    {"geod", "MBT120L32N55N57N55", 6, 3 * 0.0625, 0, background(120, 32, 4), {1480, 1661, 1480}},
    {"black hole",
     "MBT240L64AGBFCEDECFBGA",
     26,
     13.0 / 64,
     0,
     background(240, 64, 4),
     {1760, 1568, 1976, 1397, 1047, 1319, 1175}},
    {"pit completed",
     "L8MBT120CDECEDFFAGBBDACDABBDACBBAFGGGCDCBAA",
     70,
     35 * 0.25,
     16 * 0.25,
     background(120, 8, 4),
     {1047, 1175, 1319, 1047, 1319, 1175, 1397}},
};

TEST(GameTunes, DurationEntriesFrequenciesAndStateLeft) {
  for (const TuneCase& tune : GameTunes) {
    SCOPED_TRACE(tune.name);
    VirtualClock clock;
    RecordingAudio audio{clock};
    SoundService sound{clock, audio};
    sound.playMusic(tune.music);

    ASSERT_EQ(static_cast<int>(audio.entries.size()), tune.entries);
    const ToneEntry& last = audio.entries.back();
    EXPECT_NEAR(last.start + last.duration - audio.entries.front().start, tune.seconds, Near);
    EXPECT_EQ(sound.state(), tune.after);
    std::vector<int> tones = audio.soundingFrequencies();
    tones.resize(std::min(tones.size(), tune.firstTones.size()));
    EXPECT_EQ(tones, tune.firstTones);

    // Entries follow each other without gaps; each note sounds 7/8 and rests 1/8.
    for (std::size_t i = 1; i < audio.entries.size(); ++i) {
      const ToneEntry& before = audio.entries[i - 1];
      EXPECT_NEAR(audio.entries[i].start, before.start + before.duration, Near) << "entry " << i;
      if (before.frequency != 0) {
        EXPECT_EQ(audio.entries[i].frequency, 0) << "entry " << i;
        EXPECT_NEAR(audio.entries[i].duration * 7, before.duration, Near) << "entry " << i;
      }
    }
    // A foreground tune holds the caller until its end, a background one while more
    // than the queue's 38 entries are left to queue.
    EXPECT_NEAR(clock.t, tune.callerHeld, Near);
  }
}

TEST(GameTunes, CruiserTuneOctaveZeroNotesAndGeodNotes) {
  EXPECT_EQ(noteFrequency(0, 0), 65);    // C: 4186 / 64 = 65.4
  EXPECT_EQ(noteFrequency(0, 2), 73);    // D: 73.4
  EXPECT_EQ(noteFrequency(0, 4), 82);    // E: 82.4
  EXPECT_EQ(noteFrequency(0, 5), 87);    // F: 87.3
  EXPECT_EQ(noteFrequency(0, 7), 98);    // G: exactly 98
  EXPECT_EQ(noteFrequency(0, 9), 110);   // A
  EXPECT_EQ(noteFrequency(0, 11), 123);  // B: 123.47
  EXPECT_EQ(noteFrequency(4, 6), 1480);  // N55: octave 4, F#
  EXPECT_EQ(noteFrequency(4, 8), 1661);  // N57: octave 4, G#, 1661.25
  EXPECT_EQ(noteFrequency(4, 4), 1319);  // E4: 1318.5, a half rounded up
  EXPECT_EQ(noteFrequency(6, 11), 7902);
  EXPECT_EQ(noteFrequency(1, 1), 139);  // C#1: 4435 / 32 = 138.59
}

// The state a string leaves is what the next one starts from: the scout's "GFE" after
// the bonus plays eighths, and after the escape tune it plays in octave 3.
TEST_F(SoundFixture, StateCarriesFromOneStringToTheNext) {
  sound.playMusic("MBT120L8CEG");
  std::size_t before = audio.entries.size();
  sound.playMusic("MBT120GFE");
  EXPECT_NEAR(audio.entries[before].duration, 0.25 * 7 / 8, Near);
  EXPECT_EQ(audio.entries[before].frequency, 1568);

  sound.playMusic("MBT120L32O4ACBDGEFP48O2FEGDBCAP48O3ACBDGEF");
  sound.playMusic("MBT120N0");
  before = audio.entries.size();
  sound.playMusic("MBT120GFE");
  EXPECT_EQ(audio.entries[before].frequency, 784);  // G3
  EXPECT_NEAR(audio.entries[before].duration, 0.0625 * 7 / 8, Near);
  EXPECT_EQ(sound.state(), background(120, 32, 3));
}

TEST_F(SoundFixture, StartsInTheStartUpState) { EXPECT_EQ(sound.state(), StartUp); }

TEST_F(SoundFixture, QueuedNotesFallsAsTimePasses) {
  sound.playMusic("MBT120L8CEG");  // C 0..0.21875, rest ..0.25, E ..0.46875, ... G ..0.75
  struct Step {
    double at;
    int queued;
    double nextStart;  // < 0: none
  };
  const Step steps[] = {{0.0, 5, 0.21875},  {0.1, 5, 0.21875}, {0.21875, 4, 0.25},
                        {0.25, 3, 0.46875}, {0.3, 3, 0.46875}, {0.46875, 2, 0.5},
                        {0.5, 1, 0.71875},  {0.71875, 0, -1},  {0.75, 0, -1},
                        {5.0, 0, -1}};
  for (const Step& step : steps) {
    clock.t = step.at;
    EXPECT_EQ(sound.queuedNotes(), step.queued) << "at " << step.at;
    std::optional<double> next = sound.nextStart();
    if (step.nextStart < 0) {
      EXPECT_FALSE(next.has_value()) << "at " << step.at;
    } else {
      ASSERT_TRUE(next.has_value()) << "at " << step.at;
      EXPECT_NEAR(*next, step.nextStart, Near) << "at " << step.at;
    }
  }
  EXPECT_TRUE(clock.sleeps.empty());
}

// 98 entries into a 38-entry queue: the caller waits for 60 entries to end, each wait
// until the earliest entry ends, and goes on with 38 entries left (the one playing and
// 37 not yet begun).
TEST_F(SoundFixture, LongBackgroundTuneHoldsTheCallerUntil38Remain) {
  sound.playMusic("MBT240L32BAGFEDCBAGFEDCBAGFEDCBAGFEDCBAGFEDCBAGFEDCBAGFEDC");
  EXPECT_NEAR(clock.t, 30.0 / 32, Near);  // 60 entries: 30 notes of 1/32 s
  EXPECT_EQ(clock.sleeps.size(), 60u);
  EXPECT_EQ(sound.queuedNotes(), 37);
  ASSERT_EQ(audio.entries.size(), 98u);
  for (std::size_t i = 0; i < audio.entries.size(); ++i) {
    // Handed over as soon as queued, ahead of its start; entry 38 on had to wait for
    // entry i - 38 to end.
    EXPECT_LE(audio.handedAt[i], audio.entries[i].start + Near) << "entry " << i;
    if (i >= 38) {
      const ToneEntry& freed = audio.entries[i - 38];
      EXPECT_NEAR(audio.handedAt[i], freed.start + freed.duration, Near) << "entry " << i;
    } else {
      EXPECT_EQ(audio.handedAt[i], 0.0) << "entry " << i;
    }
  }
  clock.t = 49.0 / 32 - 1.0 / 256;  // inside the last note's silent part
  EXPECT_EQ(sound.queuedNotes(), 0);
}

TEST_F(SoundFixture, ForegroundTuneReturnsAtItsEnd) {
  sound.playMusic("MBT120L8CEG");  // background, ends at 0.75
  clock.t = 0.1;
  sound.playMusic("MFT120L16CCDDEECCFFDDBBABCDEFG");
  EXPECT_NEAR(clock.t, 0.75 + 21 * 0.125, Near);
  EXPECT_NEAR(audio.entries[6].start, 0.75, Near);  // queued behind the bonus tune
  EXPECT_EQ(sound.queuedNotes(), 0);
  EXPECT_FALSE(sound.nextStart().has_value());
}

// A foreground string without notes still waits for what is queued: its last note is
// the queue's last.
TEST_F(SoundFixture, ForegroundStringWithoutNotesWaitsForTheQueue) {
  sound.playMusic("MBT120L8CEG");
  sound.playMusic("MF");
  EXPECT_NEAR(clock.t, 0.75, Near);
  EXPECT_TRUE(sound.state().foreground);
}

TEST_F(SoundFixture, ForegroundToneWaitsForTheQueueToEmptyFirst) {
  constexpr double WallTone = 3 / 18.2;
  sound.playTone(60, 3);  // foreground at start-up: the queue is empty, queued at once
  EXPECT_EQ(clock.t, 0.0);
  sound.playTone(60, 3);  // waits for the first tone to end, then is queued
  EXPECT_NEAR(clock.t, WallTone, Near);
  ASSERT_EQ(audio.entries.size(), 2u);
  EXPECT_NEAR(audio.entries[1].start, WallTone, Near);
  EXPECT_NEAR(audio.entries[1].duration, WallTone, Near);
  EXPECT_EQ(audio.entries[1].frequency, 60);
  EXPECT_EQ(sound.queuedNotes(), 0);  // it begins as it is queued
}

TEST_F(SoundFixture, BackgroundToneJoinsTheQueueAndReturnsAtOnce) {
  sound.playMusic("MBT120L8CEG");
  sound.playTone(60, 3);
  EXPECT_EQ(clock.t, 0.0);
  ASSERT_EQ(audio.entries.size(), 7u);
  EXPECT_NEAR(audio.entries[6].start, 0.75, Near);
  EXPECT_EQ(sound.queuedNotes(), 6);
  sound.playTone(0, 18.2);  // silence, one second
  EXPECT_EQ(audio.entries[7].frequency, 0);
  EXPECT_NEAR(audio.entries[7].duration, 1.0, Near);
  sound.playTone(37, 0);  // no time, no entry
  EXPECT_EQ(audio.entries.size(), 8u);
}

// A queue that ran dry starts the next entry now, not at the old end.
TEST_F(SoundFixture, LateEntryStartsNow) {
  sound.playMusic("MBT120N0");
  clock.t = 2.0;
  sound.playMusic("MBT120C");
  EXPECT_NEAR(audio.entries[1].start, 2.0, Near);
}

TEST(MusicExtras, SharpsFlatsLengthsDotsOctaveStepsArticulation) {
  struct Case {
    const char* music;
    std::vector<ToneEntry> entries;  // start 0
  };
  const Case cases[] = {
      {"C#", {{0, 0.4375, 1109}, {0, 0.0625, 0}}},
      {"C+", {{0, 0.4375, 1109}, {0, 0.0625, 0}}},
      {"D-", {{0, 0.4375, 1109}, {0, 0.0625, 0}}},
      {"C-", {{0, 0.4375, 988}, {0, 0.0625, 0}}},   // B of octave 3
      {"B#", {{0, 0.4375, 2093}, {0, 0.0625, 0}}},  // C of octave 5
      {"C8", {{0, 0.21875, 1047}, {0, 0.03125, 0}}},
      {"C.", {{0, 0.65625, 1047}, {0, 0.09375, 0}}},
      {"P4.", {{0, 0.75, 0}}},
      {"N0.", {{0, 0.75, 0}}},
      {"<C", {{0, 0.4375, 523}, {0, 0.0625, 0}}},
      {">C", {{0, 0.4375, 2093}, {0, 0.0625, 0}}},
      {"MLC", {{0, 0.5, 1047}}},
      {"MSC", {{0, 0.375, 1047}, {0, 0.125, 0}}},
      {"MSMNC", {{0, 0.4375, 1047}, {0, 0.0625, 0}}},
      {" T240 C ", {{0, 0.21875, 1047}, {0, 0.03125, 0}}},  // spaces between commands
      {"N1N84", {{0, 0.4375, 65}, {0, 0.0625, 0}, {0, 0.4375, 7902}, {0, 0.0625, 0}}},
  };
  for (const Case& c : cases) {
    ParsedMusic parsed = parseMusic(c.music, StartUp);
    ASSERT_EQ(parsed.entries.size(), c.entries.size()) << c.music;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(parsed.entries[i].frequency, c.entries[i].frequency) << c.music << " " << i;
      EXPECT_NEAR(parsed.entries[i].duration, c.entries[i].duration, Near) << c.music << " " << i;
    }
  }
}

TEST(MusicExtras, RangeBoundsAreAccepted) {
  for (const char* music : {"T32", "T255", "L1", "L64", "O0", "O6", "N84", "P1", "P64", "C64", "C1",
                            "O6B", "O0C", "T0120"}) {
    EXPECT_NO_THROW(parseMusic(music, StartUp)) << music;
  }
}

TEST_F(SoundFixture, BadStringsAreTheIllegalFunctionCallStop) {
  struct Case {
    const char* music;
    int position;
  };
  const Case cases[] = {
      {"X", 1},       {"MBX", 3},     {"M", 1},
      {"MX", 1},      {"T", 1},       {"TA", 1},
      {"T31", 1},     {"T256", 1},    {"L0", 1},
      {"L65", 1},     {"O7", 1},      {"O-1", 1},
      {"N85", 1},     {"N", 1},       {"P0", 1},
      {"P65", 1},     {"P", 1},       {"H", 1},
      {"c", 1},       {"CDE,", 4},    {"O6B#", 3},
      {"O0C-", 3},    {"O0<", 3},     {"O6>", 3},
      {"C65", 1},     {"C0", 1},      {"T99999999999999999999", 1},
      {"MBT120X", 7}, {"L8CEG\n", 6},
  };
  for (const Case& c : cases) {
    try {
      sound.playMusic(c.music);
      ADD_FAILURE() << "no error stop for \"" << c.music << "\"";
    } catch (const ErrorStop& stop) {
      EXPECT_EQ(stop.message(), "Illegal function call") << c.music;
      EXPECT_EQ(stop.place(), "playMusic \"" + std::string(c.music) + "\" at position " +
                                  std::to_string(c.position));
    }
  }
  // Nothing of a bad string is queued, and the state stays as it was.
  EXPECT_TRUE(audio.entries.empty());
  EXPECT_EQ(sound.state(), StartUp);
  EXPECT_EQ(clock.t, 0.0);
}

TEST_F(SoundFixture, BadTonesAreTheIllegalFunctionCallStop) {
  struct Case {
    int frequency;
    double ticks;
    const char* place;
  };
  const Case cases[] = {{36, 1, "playTone 36, 1"},
                        {32768, 1, "playTone 32768, 1"},
                        {-1, 1, "playTone -1, 1"},
                        {1, 1, "playTone 1, 1"},
                        {60, -1, "playTone 60, -1"},
                        {60, 65536, "playTone 60, 65536"},
                        {60, std::numeric_limits<double>::quiet_NaN(), "playTone 60, nan"}};
  for (const Case& c : cases) {
    try {
      sound.playTone(c.frequency, c.ticks);
      ADD_FAILURE() << "no error stop for " << c.place;
    } catch (const ErrorStop& stop) {
      EXPECT_EQ(stop.message(), "Illegal function call") << c.place;
      EXPECT_EQ(stop.place(), c.place);
    }
  }
  EXPECT_TRUE(audio.entries.empty());
  sound.playMusic("MB");
  for (int frequency : {37, 32767, 0}) EXPECT_NO_THROW(sound.playTone(frequency, 65535));
}

}  // namespace
}  // namespace tarnwick::console
