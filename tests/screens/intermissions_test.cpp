// Tests of the screens between pits and games on the headless console.
#include "screens/intermissions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "screen_test_support.h"

namespace tarnwick::screens {
namespace {

using console::Forever;
using console::HeadlessBackend;
using console::Key;
using testing::ArrowDown;
using testing::ArrowUp;
using testing::Enter;
using testing::Escape;
using testing::HeadlessConsole;
using testing::keyName;
using testing::Outcome;
using testing::picture;
using testing::runScreen;
using testing::screenBlank;
using testing::Space;

// --- Pit completed.

constexpr const char* PitThreeCompleted = R"(                          CONGRATULATIONS COMMANDER!!

                  You have successfully navigated pit number 3.
                  So now prepare to traverse an even worse pit!
                  Press any key to continue.
)";

// Runs the screens between pits and games on a headless console and checks the rows drawn, the
// cursor, the answers and the keys left over. runScreen reports Returned when the screen function
// came back and WaitingForKey when it was still waiting with no key to come. The onWait hook lets
// a test look at a screen in the middle of its run, which matters for those that clear themselves
// on the way out. Keys pushed before the call stand for early typing, and pushKeyAt delivers them
// later.
struct PitCompletedRun {
  HeadlessConsole hc;
  std::string atKeyWait;          // rows 10..14 when the screen first waits for a key
  // The -1 means the screen never came to wait for a key.
  int queuedAtKeyWait = -1;       // notes still queued then
  int maxQueuedWhileWaiting = 0;  // the most notes queued at a wait on the tune
  bool promptBeforeTuneEnd = false;
  bool keyWaited = false;

  PitCompletedRun() {
    // The hook holds a pointer to this object, so a PitCompletedRun must stay where it was built
    // and not be copied or moved. A deadline of Forever marks a wait for a key; other deadlines
    // are timed waits.
    hc.backend.onWait = [this](HeadlessBackend&, double deadline) {
      const bool prompt = hc.text(14, 19, 6) == "Press ";
      if (deadline == Forever) {
        // Only the first wait for a key is recorded, so a later one cannot overwrite what the
        // screen looked like when the prompt appeared.
        if (!keyWaited) {
          atKeyWait = picture(hc, 10, 14);
          queuedAtKeyWait = hc.console.queuedNotes();
        }
        keyWaited = true;
      } else if (hc.text(10, 27, 15) == "CONGRATULATIONS") {
        // Waiting on the tune with the screen drawn.
        maxQueuedWhileWaiting = std::max(maxQueuedWhileWaiting, hc.console.queuedNotes());
        // A prompt visible during a timed wait was drawn while the screen was still holding for
        // the tune.
        if (prompt) promptBeforeTuneEnd = true;
      }
    };
  }
  Outcome run(std::int16_t pitNumber) {
    return runScreen([&] { showPitCompleted(pitNumber, hc.console); });
  }
};

TEST(PitCompleted, ShowsThePromptOnlyWhenAtMostOneNoteIsLeft) {
  PitCompletedRun run;
  EXPECT_EQ(run.run(3), Outcome::WaitingForKey);
  EXPECT_EQ(run.atKeyWait, PitThreeCompleted);
  // The one-digit number sits in column 62, with the full stop directly after it.
  EXPECT_EQ(run.hc.text(12, 62, 2), "3.");
  // Without this check the limit on queued notes below could pass simply because no tune was ever
  // queued.
  EXPECT_GT(run.maxQueuedWhileWaiting, 1) << "the screen waited on the tune";
  EXPECT_FALSE(run.promptBeforeTuneEnd);
  EXPECT_LE(run.queuedAtKeyWait, 1);
  // This rules out the initial -1, which would also satisfy the upper limit.
  EXPECT_GE(run.queuedAtKeyWait, 0);
  // The prompt's line end leaves the cursor at the start of row 15.
  EXPECT_EQ(run.hc.console.screen().cursorRow(), 15);
  EXPECT_EQ(run.hc.console.screen().cursorColumn(), 1);
}

TEST(PitCompleted, DiscardsEarlierKeysAndTakesOneTypedDuringTheTune) {
  PitCompletedRun run;
  // If these keys were kept, "x" would answer the prompt and "k" would be left over, which the
  // pendingKeys check would catch.
  run.hc.backend.pushKeys({"x", Enter});  // typed during the last turns of the pit
  bool typed = false;
  // The recording hook is copied and called from the new one, so keyWaited is still tracked.
  auto tuneWait = run.hc.backend.onWait;
  run.hc.backend.onWait = [&](HeadlessBackend& backend, double deadline) {
    tuneWait(backend, deadline);
    // The headline shows that the screen is up, and the flag limits the typing to one key. A "k"
    // at each wait would leave extra keys pending.
    if (!typed && run.hc.text(10, 27, 15) == "CONGRATULATIONS") {
      backend.pushKey("k");  // typed while the tune still plays
      typed = true;
    }
  };
  EXPECT_EQ(run.run(3), Outcome::Returned);
  EXPECT_TRUE(typed);
  EXPECT_FALSE(run.keyWaited) << "the waiting key ends the screen as soon as the prompt shows";
  EXPECT_EQ(run.hc.backend.pendingKeys(), 0u);
  EXPECT_TRUE(screenBlank(run.hc)) << "the screen is cleared on the way out";
}

TEST(PitCompleted, WideNumbersOverflowAndPushTheFullStopRight) {
  struct Case {
    std::int16_t pit;
    const char* row12;
  };
  // The number has a field of one column. A wider one is printed in full behind a percent sign, so
  // 10 becomes "%10" and the full stop moves two columns right.
  const Case cases[] = {
      {1, "You have successfully navigated pit number 1."},
      {9, "You have successfully navigated pit number 9."},
      {10, "You have successfully navigated pit number %10."},
      {123, "You have successfully navigated pit number %123."},
  };
  for (const Case& c : cases) {
    PitCompletedRun run;
    EXPECT_EQ(run.run(c.pit), Outcome::WaitingForKey) << "pit " << c.pit;
    // The whole 80-column row is compared. For pit 1 that is 18 spaces, 45 characters of text and
    // 17 spaces, so stray characters on either side would show.
    EXPECT_EQ(run.hc.row(12), std::string(18, ' ') + c.row12 +
                                  std::string(80 - 18 - std::string(c.row12).size(), ' '))
        << "pit " << c.pit;
  }
}

// --- Ship lost.

constexpr const char* ShipLostPicture = R"(                    You have lost your ship!
                    Fortunately, you were rescued by your backup.
                    Prepare to attempt this pit again.
                    Press any key to meet your maker...
)";

TEST(ShipLost, DiscardsKeysTypedBeforeAndTakesTheNextOne) {
  HeadlessConsole hc;
  hc.backend.pushKeys({"a", Escape});  // typed just before the screen
  // This key arrives after the early ones have been discarded, so it is the one that ends the
  // screen.
  hc.backend.pushKeyAt(1.0, "b");
  std::string atWait;
  int waits = 0;
  hc.backend.onWait = [&](HeadlessBackend&, double) {
    ++waits;
    // The picture is taken during the wait because the screen is blank again once the function
    // returns.
    atWait = picture(hc, 12, 15);
  };
  EXPECT_EQ(runScreen([&] { showShipLost(hc.console); }), Outcome::Returned);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(atWait, ShipLostPicture);
  EXPECT_EQ(hc.backend.pendingKeys(), 0u);
  EXPECT_TRUE(screenBlank(hc));
}

// --- Escape summary.

constexpr const char* SummaryPicture = R"(         You were in pit number 3
                  with a score of 1234
                  and with  15 hits left.

         However, you cannot be considered for any
         awards because there is no honor in quitting.




         Press escape again to leave game, any other key to play again.
)";

struct SummaryRun {
  HeadlessConsole hc;
  // The start value is neither answer, so a 0 or 1 afterwards must have been written by the
  // screen.
  std::int16_t playAgain = -1;
  Outcome run(std::int16_t pit, float score, std::int16_t strength) {
    return runScreen([&] { showEscapeSummary(pit, score, strength, playAgain, hc.console); });
  }
};

TEST(EscapeSummary, DrawsTheSummaryAndKeepsItAfterTheKey) {
  SummaryRun run;
  run.hc.backend.pushKeyAt(1.0, Enter);
  EXPECT_EQ(run.run(3, 1234.0f, 15), Outcome::Returned);
  // Unlike the pit and ship screens, this one leaves its text standing after the key.
  EXPECT_EQ(picture(run.hc, 10, 20), SummaryPicture);
  EXPECT_EQ(picture(run.hc, 1, 9), std::string(9, '\n'));
  EXPECT_EQ(run.hc.console.screen().cursorRow(), 21);
  EXPECT_EQ(run.hc.console.screen().cursorColumn(), 1);
}

TEST(EscapeSummary, EscapeLeavesAndEveryOtherKeyPlaysAgain) {
  struct Case {
    Key key;
    std::int16_t playAgain;
  };
  // Only Escape gives 0. The extended keys in the list count as other keys, whatever their code.
  const std::vector<Case> cases = {
      {Escape, 0},
      {Enter, 1},
      {Space, 1},
      {"a", 1},
      {"Q", 1},
      {"5", 1},
      {ArrowUp, 1},
      {ArrowDown, 1},
      {console::extendedKey(1), 1},
      {console::extendedKey(console::scan::F1), 1},
      {console::extendedKey(console::scan::Insert), 1},
      {console::plainKey('\n'), 1},    // Ctrl+J
      {console::extendedKey(45), 1},   // Alt+X
      {console::extendedKey(21), 1},   // Alt+Y
      {console::extendedKey(129), 1},  // Alt+0
  };
  for (const Case& c : cases) {
    // A fresh run for each key puts playAgain back to -1, so one case cannot pass on the answer of
    // the one before.
    SummaryRun run;
    run.hc.backend.pushKeyAt(1.0, c.key);
    EXPECT_EQ(run.run(2, 500.0f, 10), Outcome::Returned) << keyName(c.key);
    EXPECT_EQ(run.playAgain, c.playAgain) << keyName(c.key);
  }
}

TEST(EscapeSummary, SecondEscapeTypedBeforeTheSummaryIsDiscarded) {
  SummaryRun run;
  run.hc.backend.pushKey(Escape);
  // The early Escape would have given 0. The answer 1 shows that "g" was the key taken.
  run.hc.backend.pushKeyAt(1.0, "g");
  EXPECT_EQ(run.run(1, 80.0f, 20), Outcome::Returned);
  EXPECT_EQ(run.playAgain, 1);
  EXPECT_EQ(run.hc.backend.pendingKeys(), 0u);
}

TEST(EscapeSummary, NumbersFillTheirFieldsOrOverflow) {
  struct Case {
    const char* name;
    std::int16_t pit;
    float score;
    std::int16_t strength;
    const char* row10;
    const char* row11;
    const char* row12;
  };
  // The fields are one column for the pit, four for the score and three for the hits, and a minus
  // sign uses one of them. So -999 fits as a score, but -1234 needs five columns and appears as
  // "%-1234".
  const Case cases[] = {
      {"small", 1, 0.0f, 0, "You were in pit number 1", "with a score of    0",
       "and with   0 hits left."},
      {"widest that fit", 9, 9999.0f, 999, "You were in pit number 9", "with a score of 9999",
       "and with 999 hits left."},
      {"negatives that fit", 2, -999.0f, -99, "You were in pit number 2", "with a score of -999",
       "and with -99 hits left."},
      {"pit 10", 10, 50.0f, 5, "You were in pit number %10", "with a score of   50",
       "and with   5 hits left."},
      {"five-digit score", 4, 12345.0f, 30, "You were in pit number 4", "with a score of %12345",
       "and with  30 hits left."},
      {"negative four-digit score", 4, -1234.0f, 30, "You were in pit number 4",
       "with a score of %-1234", "and with  30 hits left."},
      {"four-digit strength", 4, 100.0f, 1000, "You were in pit number 4", "with a score of  100",
       "and with %1000 hits left."},
      {"negative three-digit strength", 4, 100.0f, -100, "You were in pit number 4",
       "with a score of  100", "and with %-100 hits left."},
  };
  for (const Case& c : cases) {
    SummaryRun run;
    EXPECT_EQ(run.run(c.pit, c.score, c.strength), Outcome::WaitingForKey) << c.name;
    // 71 columns from column 10, like 62 from column 19 below, reach exactly to column 80. The
    // padding therefore also checks that nothing follows the text.
    EXPECT_EQ(run.hc.text(10, 10, 71),
              std::string(c.row10).append(71 - std::string(c.row10).size(), ' '))
        << c.name;
    EXPECT_EQ(run.hc.text(11, 19, 62),
              std::string(c.row11).append(62 - std::string(c.row11).size(), ' '))
        << c.name;
    EXPECT_EQ(run.hc.text(12, 19, 62),
              std::string(c.row12).append(62 - std::string(c.row12).size(), ' '))
        << c.name;
  }
}

// --- Play-again question.

TEST(AskPlayAgain, CoversTheHallOfFamePromptAndEchoesTheCapital) {
  struct Case {
    std::vector<Key> keys;
    const char* answer;
  };
  // The keys are taken in order until one answers. An extended key does not count even when its
  // code is that of a letter, and in the last row "N" settles it before "y" is looked at.
  const std::vector<Case> cases = {
      {{"y"}, "Y"},
      {{"Y"}, "Y"},
      {{"n"}, "N"},
      {{"N"}, "N"},
      {{Escape, Enter, Space, "q", "z", "1", ArrowUp, console::extendedKey('y'), "y"}, "Y"},
      {{"x", console::extendedKey('N'), "N", "y"}, "N"},
  };
  for (const Case& c : cases) {
    HeadlessConsole hc;
    // What the hall of fame leaves on row 20.
    hc.console.moveCursor(20, 30);
    // This text covers columns 30 to 57. The question runs from 28 to 60, so none of it may
    // remain.
    hc.console.printText("Press any key to continue...");
    for (const Key& key : c.keys) hc.backend.pushKeyAt(1.0, key);
    // The question mark is no valid answer, so a match below proves that the function set it.
    std::string answer = "?";
    const std::string name = keyName(c.keys.front()) + " .. " + keyName(c.keys.back());
    EXPECT_EQ(runScreen([&] { askPlayAgain(answer, hc.console); }), Outcome::Returned) << name;
    EXPECT_EQ(answer, c.answer) << name;
    EXPECT_EQ(hc.row(20), std::string(27, ' ') + "Do you wish to play again? (Y/N) " + c.answer +
                              std::string(19, ' '))
        << name;
    // The echoed capital lands in column 61, and the cursor stops just after it.
    EXPECT_EQ(hc.console.screen().cursorColumn(), 62) << name;
  }
}

TEST(AskPlayAgain, KeyAlreadyWaitingAnswersAtOnce) {
  HeadlessConsole hc;
  // This question keeps keys typed ahead, where the pit, ship and summary screens throw them away.
  // No wait at all is therefore expected.
  hc.backend.pushKey("y");
  int waits = 0;
  hc.backend.onWait = [&](HeadlessBackend&, double) { ++waits; };
  std::string answer;
  EXPECT_EQ(runScreen([&] { askPlayAgain(answer, hc.console); }), Outcome::Returned);
  EXPECT_EQ(answer, "Y");
  EXPECT_EQ(waits, 0);
}

TEST(AskPlayAgain, OtherKeysGetNoReaction) {
  HeadlessConsole hc;
  hc.backend.pushKeys({"a", Escape, Enter, ArrowDown, console::extendedKey(console::scan::F1),
                       "\x19", "\x0e"});  // F1, Ctrl+Y, Ctrl+N
  std::string answer;
  EXPECT_EQ(runScreen([&] { askPlayAgain(answer, hc.console); }), Outcome::WaitingForKey);
  // Twenty spaces after the question mean that none of the refused keys was echoed.
  EXPECT_EQ(hc.row(20),
            std::string(27, ' ') + "Do you wish to play again? (Y/N) " + std::string(20, ' '));
}

}  // namespace
}  // namespace tarnwick::screens
