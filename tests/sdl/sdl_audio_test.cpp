// The square-wave voice: by hand on a known clock, and through SDL2's disk audio driver.
#include "frontends/sdl/sdl_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/sound.h"

namespace tarnwick::sdl {
namespace {

using namespace console;

using Samples = std::vector<std::int16_t>;

// A stretch of sound in the samples: where it begins, how long it lasts, its pitch.
struct Segment {
  std::size_t begin = 0;
  std::size_t length = 0;    // from the first to the last sounding sample
  std::size_t sounding = 0;  // samples that are not zero
  double frequency = 0;      // from the rising edges: periods over their span
};

// Splits the samples at runs of silence longer than `gapSamples`; shorter runs of
// silence stay inside a segment.
std::vector<Segment> segmentsOf(const Samples& samples, int rate, std::size_t gapSamples) {
  std::vector<Segment> segments;
  std::vector<std::size_t> edges;
  std::size_t lastSounding = 0;
  bool open = false;
  auto close = [&] {
    Segment& s = segments.back();
    s.length = lastSounding + 1 - s.begin;
    // Periods between rising edges; one that spans a gap (the voice holding) is left out.
    std::vector<std::size_t> periods;
    for (std::size_t k = 1; k < edges.size(); ++k) periods.push_back(edges[k] - edges[k - 1]);
    if (!periods.empty()) {
      std::vector<std::size_t> sorted = periods;
      std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
      std::size_t median = sorted[sorted.size() / 2];
      double span = 0;
      int counted = 0;
      for (std::size_t p : periods) {
        if (2 * p <= 3 * median) {
          span += static_cast<double>(p);
          ++counted;
        }
      }
      s.frequency = counted * rate / span;
    }
    edges.clear();
    open = false;
  };
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) {
      if (open && i - lastSounding > gapSamples) close();
      continue;
    }
    if (!open) {
      segments.push_back({i, 0, 0, 0});
      open = true;
    }
    segments.back().sounding++;
    // A rising edge: from below zero to above it, silence in between allowed.
    if (samples[i] > 0 && i > 0 && samples[i - 1] < 0) edges.push_back(i);
    lastSounding = i;
  }
  if (open) close();
  return segments;
}

constexpr int Rate = 44100;
constexpr int Frames = 512;
constexpr double Buffer = static_cast<double>(Frames) / Rate;
constexpr std::size_t Ramp = static_cast<std::size_t>(SquareWaveVoice::RampSeconds * Rate);

// Renders `buffers` buffers, the clock at each given by `clockAt(buffer index)`.
template <typename ClockAt>
Samples renderBuffers(SquareWaveVoice& voice, int buffers, ClockAt clockAt) {
  Samples out(static_cast<std::size_t>(buffers) * Frames);
  for (int b = 0; b < buffers; ++b) voice.render(out.data() + b * Frames, Frames, clockAt(b));
  return out;
}

std::size_t samplesOf(double seconds) { return static_cast<std::size_t>(seconds * Rate + 0.5); }

TEST(SquareWaveVoice, PlaysTheScheduleAtItsTimesAndPitches) {
  SquareWaveVoice voice(Rate, Buffer);
  // On a clock in step with the samples: buffer b is rendered at clock (b + 1) buffers.
  voice.schedule({0.1, 0.2, 440});
  voice.schedule({0.3, 0.05, 0});
  voice.schedule({0.35, 0.1, 65});
  voice.schedule({0.45, 0.1, 7902});
  Samples out = renderBuffers(voice, 60, [](int b) { return (b + 1) * Buffer; });
  std::vector<Segment> segments = segmentsOf(out, Rate, 20);
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_NEAR(segments[0].begin, samplesOf(0.1), 1);
  EXPECT_NEAR(segments[0].length, samplesOf(0.2) + Ramp, 2);
  EXPECT_NEAR(segments[0].frequency, 440, 440 * 0.002);
  EXPECT_NEAR(segments[1].begin, samplesOf(0.35), 1);
  // Two tones without a gap make one segment: 65 Hz, then 7902 Hz.
  EXPECT_NEAR(segments[1].length, samplesOf(0.2) + Ramp, 2);
  EXPECT_EQ(voice.skips(), 0);
  EXPECT_EQ(voice.holds(), 0);
  for (std::int16_t s : out) ASSERT_LE(std::abs(s), SquareWaveVoice::Amplitude);
  // The tone fades in and out instead of jumping to full scale.
  std::size_t on = segments[0].begin;
  EXPECT_LT(std::abs(out[on]), SquareWaveVoice::Amplitude / 10);
  EXPECT_EQ(std::abs(out[on + Ramp + 1]), SquareWaveVoice::Amplitude);
  EXPECT_LT(std::abs(out[on + segments[0].length - 1]), SquareWaveVoice::Amplitude / 10);
}

TEST(SquareWaveVoice, EntryAlreadyBegunPlaysFromWhereItStands) {
  SquareWaveVoice voice(Rate, Buffer);
  voice.schedule({0.0, 0.5, 1000});
  Samples out = renderBuffers(voice, 40, [](int b) { return 0.3 + (b + 1) * Buffer; });
  ASSERT_TRUE(voice.cursor().has_value());
  std::vector<Segment> segments = segmentsOf(out, Rate, 20);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].begin, 0u);
  EXPECT_NEAR(segments[0].length, samplesOf(0.2) + Ramp, 2);  // 0.3 .. 0.5 is left
}

TEST(SquareWaveVoice, SmallDriftDoesNotReanchor) {
  SquareWaveVoice voice(Rate, Buffer);
  voice.schedule({0.0, 1.0, 500});
  // The clock wobbles by 12 ms either way around the sample count.
  renderBuffers(voice, 80, [](int b) { return (b + 1) * Buffer + (b % 2 ? 0.012 : -0.012); });
  EXPECT_EQ(voice.skips(), 0);
  EXPECT_EQ(voice.holds(), 0);
  EXPECT_NEAR(*voice.cursor(), 80 * Buffer - 0.012, 1e-9);  // anchored once, then by samples
}

TEST(SquareWaveVoice, ClockJumpingAheadSkipsWhatHasPassed) {
  SquareWaveVoice voice(Rate, Buffer);
  voice.schedule({0.0, 0.5, 1000});
  voice.schedule({0.5, 0.5, 2000});
  // After 10 buffers the clock leaps 0.3 s ahead (a game thread that ran late).
  Samples out =
      renderBuffers(voice, 80, [](int b) { return (b + 1) * Buffer + (b >= 10 ? 0.3 : 0); });
  EXPECT_EQ(voice.skips(), 1);
  std::vector<Segment> segments = segmentsOf(out, Rate, 20);
  ASSERT_EQ(segments.size(), 1u);
  // 0.5 s of the first tone less the 0.3 s skipped, then the second tone in full.
  EXPECT_NEAR(segments[0].length, samplesOf(0.2 + 0.5) + Ramp, 3);
}

TEST(SquareWaveVoice, FrozenClockHoldsTheSoundUntilItMovesAgain) {
  SquareWaveVoice voice(Rate, Buffer);
  voice.schedule({0.0, 0.4, 1000});
  // The clock stands at 0.1 s for 40 buffers (a suspended game), then goes on.
  auto clock = [](int b) {
    double t = (b + 1) * Buffer;
    if (b >= 9 && b < 49) return 9 * Buffer;
    return b >= 49 ? t - 40 * Buffer : t;
  };
  Samples out = renderBuffers(voice, 100, clock);
  EXPECT_GT(voice.holds(), 30);
  EXPECT_EQ(voice.skips(), 0);
  std::vector<Segment> segments = segmentsOf(out, Rate, 200);
  ASSERT_EQ(segments.size(), 2u);  // sounding, silent while frozen, sounding again
  // Nothing of the tone is lost or repeated: 0.4 s sound in all, give or take the fades.
  std::size_t sounding = segments[0].sounding + segments[1].sounding;
  EXPECT_NEAR(sounding, samplesOf(0.4), 3 * Ramp);
}

// The device may pause only once the voice holds nothing and its fade has reached zero:
// paused any sooner, the wave would stop mid-swing (a click) or a note would be lost.
TEST(SquareWaveVoice, SilentOnlyOnceTheLastNoteHasFadedOut) {
  SquareWaveVoice voice(Rate, Buffer);
  EXPECT_TRUE(voice.silent());
  voice.schedule({0.05, 0.1, 440});
  EXPECT_FALSE(voice.silent());  // ahead of its start
  std::int16_t out[1];
  double t = 0;
  std::size_t lastSounding = 0, firstSilent = 0;
  for (std::size_t i = 1; i <= samplesOf(0.3); ++i, t += 1.0 / Rate) {
    voice.render(out, 1, t + Buffer);
    if (out[0] != 0) lastSounding = i;
    if (voice.silent() && firstSilent == 0) firstSilent = i;
    if (firstSilent != 0) {
      EXPECT_TRUE(voice.silent()) << "sample " << i;
    }
  }
  ASSERT_NE(lastSounding, 0u);
  EXPECT_NEAR(lastSounding, samplesOf(0.15) + Ramp, 2);
  EXPECT_GT(firstSilent, lastSounding);
  EXPECT_LE(firstSilent, lastSounding + 2);
}

// Makes SDL write its samples into a file of our own, through the disk driver.
class DiskAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/tarnwick-audio-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = name;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::remove(path_.c_str());
  }
  Samples written() const {
    std::ifstream in(path_, std::ios::binary);
    Samples samples;
    std::int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s)) samples.push_back(s);
    return samples;
  }
  std::string path_;
};

// A game clock for the sound service over a clock function, waiting in real time.
struct PolledClock : GameClock {
  explicit PolledClock(std::function<double()> f) : clock(std::move(f)) {}
  double now() override { return clock(); }
  void sleepUntil(double deadline) override {
    while (clock() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::function<double()> clock;
};

// Three notes of the game's kind and the wall tone, played through the sound service.
constexpr const char* KnownString = "MBT120L8O0CO4EN55";
struct Heard {
  double frequency;
  double seconds;  // sounding part
};
const Heard Expected[] = {{65, 0.21875}, {1319, 0.21875}, {1480, 0.21875}, {60, 3 / 18.2}};

// Whether the device pauses, once what it was given has been heard, within a long while.
bool pausesAfterTheSound(const SdlAudio& audio) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!audio.paused()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Plays the string and the tone, and waits until the device has paused after them.
void playKnownString(GameClock& clock, SdlAudio& audio) {
  SoundService sound(clock, audio);
  sound.playMusic(KnownString);
  sound.playTone(60, 3);
  EXPECT_TRUE(pausesAfterTheSound(audio));
}

// The device paces the clock: each callback moves it on by one buffer, so the test
// measures exactly what the voice rendered, however slowly the machine runs. Once the
// sound is over the device pauses, and with it the clock.
TEST_F(DiskAudio, WrittenSamplesHoldTheStringsPitchesAndDurations) {
  auto callbacks = std::make_shared<std::atomic<long>>(0);
  auto frames = std::make_shared<std::atomic<int>>(Frames);
  auto rate = std::make_shared<std::atomic<int>>(Rate);
  std::string whyNot;
  auto audio = SdlAudio::open(
      [=] {  // called once per callback, on the audio thread
        return static_cast<double>(callbacks->fetch_add(1)) * *frames / *rate;
      },
      whyNot);
  ASSERT_NE(audio, nullptr) << whyNot;
  frames->store(audio->bufferFrames());
  rate->store(audio->sampleRate());
  const int deviceRate = audio->sampleRate();
  PolledClock clock([=] { return static_cast<double>(callbacks->load()) * *frames / *rate; });
  playKnownString(clock, *audio);
  audio.reset();  // closes the device and its file

  std::vector<Segment> segments = segmentsOf(written(), deviceRate, 40);
  ASSERT_EQ(segments.size(), 4u);
  const double onsets[] = {0, 0.25, 0.5, 0.75};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("tone " + std::to_string(i));
    EXPECT_NEAR(segments[i].frequency, Expected[i].frequency, Expected[i].frequency * 0.005);
    double seconds = static_cast<double>(segments[i].length) / deviceRate;
    EXPECT_NEAR(seconds, Expected[i].seconds + SquareWaveVoice::RampSeconds, 0.0005);
    double onset = static_cast<double>(segments[i].begin - segments[0].begin) / deviceRate;
    EXPECT_NEAR(onset, onsets[i], 0.0005);
  }
}

// As the game runs it: the game clock is real time and the disk driver keeps its own
// pace (a few per cent off), so the voice holds or skips now and then to stay in step.
// Pitches are exact; durations lose at most what a skip drops.
TEST_F(DiskAudio, InStepWithARealClock) {
  auto start = std::chrono::steady_clock::now();
  auto realClock = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::string whyNot;
  auto audio = SdlAudio::open(realClock, whyNot);
  ASSERT_NE(audio, nullptr) << whyNot;
  const int deviceRate = audio->sampleRate();
  PolledClock clock(realClock);
  playKnownString(clock, *audio);
  audio.reset();

  // Gaps of up to two buffers are the voice holding for the clock, inside one tone.
  std::vector<Segment> segments = segmentsOf(written(), deviceRate, 2 * Frames + Ramp);
  ASSERT_EQ(segments.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("tone " + std::to_string(i));
    EXPECT_NEAR(segments[i].frequency, Expected[i].frequency, Expected[i].frequency * 0.01);
    double seconds = static_cast<double>(segments[i].sounding) / deviceRate;
    EXPECT_LE(seconds, Expected[i].seconds + 2 * SquareWaveVoice::RampSeconds + 0.0005);
    EXPECT_GE(seconds, Expected[i].seconds / 2);
  }
}

// Silent from the start, then three notes, with the time between them passing while the
// device is paused (long pauses, and one shorter than the drift the voice allows): the
// clock is the device's buffers plus that time. The device takes no buffer while paused,
// and each note, woken for, is heard in full, from the buffer after the one that woke it,
// as in steady play: the note is not late (a late resume would skip its beginning, or play
// it behind the clock), and it starts from silence with its fade in.
TEST_F(DiskAudio, PausedWhileSilentAndWokenAheadOfEachNote) {
  auto callbacks = std::make_shared<std::atomic<long>>(0);
  auto away = std::make_shared<std::atomic<long>>(0);  // whole buffers passed while paused
  auto clockAt = [=](long buffers) {
    return static_cast<double>(buffers + away->load()) * Frames / Rate;
  };
  std::string whyNot;
  auto audio = SdlAudio::open([=] { return clockAt(callbacks->fetch_add(1)); }, whyNot);
  ASSERT_NE(audio, nullptr) << whyNot;
  ASSERT_EQ(audio->bufferFrames(), Frames);
  ASSERT_EQ(audio->sampleRate(), Rate);
  PolledClock clock([=] { return clockAt(callbacks->load()); });
  SoundService sound(clock, *audio);

  ASSERT_TRUE(pausesAfterTheSound(*audio));  // nothing to play yet
  struct Note {
    long awayBuffers;
    int frequency;
    double ticks;
  };
  // The last pause is shorter than the drift the voice allows: the note is not late by it.
  const Note notes[] = {{400, 440, 4}, {1000, 1000, 2}, {2, 523, 2}};
  std::vector<long> resumedAt;  // samples written when each note was scheduled
  for (const Note& note : notes) {
    const long before = callbacks->load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // some 8 buffers' time
    EXPECT_EQ(callbacks->load(), before) << "the paused device took buffers";
    away->fetch_add(note.awayBuffers);
    resumedAt.push_back(before * Frames);
    sound.playTone(note.frequency, note.ticks);
    ASSERT_TRUE(pausesAfterTheSound(*audio));
  }
  audio.reset();

  const Samples samples = written();
  std::vector<Segment> segments = segmentsOf(samples, Rate, 40);
  ASSERT_EQ(segments.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("note " + std::to_string(i));
    EXPECT_NEAR(segments[i].frequency, notes[i].frequency, notes[i].frequency * 0.005);
    const double seconds = static_cast<double>(segments[i].length) / Rate;
    EXPECT_NEAR(seconds, notes[i].ticks / 18.2 + SquareWaveVoice::RampSeconds, 0.0005);
    EXPECT_EQ(static_cast<long>(segments[i].begin), resumedAt[i] + Frames);
    EXPECT_LT(std::abs(samples[segments[i].begin]), SquareWaveVoice::Amplitude / 10);
  }
  // After the last note nothing but its fade and the silence of that buffer was written.
  const std::size_t end = segments[2].begin + segments[2].length;
  EXPECT_LE(samples.size() - end, static_cast<std::size_t>(2 * Frames));
}

TEST_F(DiskAudio, LeavesTheSignalsToTheGame) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  std::string whyNot;
  auto audio = SdlAudio::open([] { return 0.0; }, whyNot);
  ASSERT_NE(audio, nullptr) << whyNot;
  for (int signal : {SIGINT, SIGTERM}) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
  }
  EXPECT_EQ(before.sa_handler, SIG_DFL);
}

TEST(SdlAudioOpen, NoDeviceGivesNullAndTheReason) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string whyNot;
  auto audio = SdlAudio::open([] { return 0.0; }, whyNot);
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(audio, nullptr);
  EXPECT_EQ(whyNot, "no sound system found");
}

TEST(SdlAudioOpen, SdlsReasonsInPlainWords) {
  struct Case {
    const char* reason;
    bool started;
    const char* cause;
  };
  const Case cases[] = {
      {"Audio target 'no-such-driver' not available", false, "no sound system found"},
      {"Could not setup connection to PulseAudio", false, "no sound system found"},
      {"ALSA: Couldn't open audio device: No such file or directory", true,
       "no sound device found"},
      {"ALSA: Couldn't open audio device: Device or resource busy", true, "sound device busy"},
      {"ALSA: Couldn't open audio device: Permission denied", true, "sound not permitted"},
      {"", true, "no sound device found"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plainSoundCause(c.reason, c.started), c.cause) << c.reason;
  }
}

}  // namespace
}  // namespace tarnwick::sdl
