// The live check on timer reads given by hand: the session's clock, the pace of the turns,
// what a wait may add, midnight, and when the run came.
#include "server/live_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick::server {
namespace {

struct Read {
  double seconds;
  double playedAt;
  bool afterWait;
};

// A session issued at 10:00:00.50 UTC on some day.
constexpr double Day = 1798243200.0;  // a midnight, UTC
constexpr double Issued = Day + 36000.5;

TimerPace paceOf(const std::vector<Read>& reads, double endedAt) {
  TimerPace pace;
  for (const Read& read : reads) pace.read(read.seconds, read.playedAt, read.afterWait);
  pace.end(endedAt);
  return pace;
}

TEST(LiveCheck, HoldsTheReadsToTheSessionAndTheTurns) {
  // First read 0.5 s after the session; 10.5 s at the title; 1 s of turns; 1 s more to the end:
  // 13 s of play in all.
  const std::vector<Read> honest{
      {36001.00, 0, false}, {36011.50, 0.5, true}, {36012.50, 1.5, false}};
  const struct Case {
    const char* what;
    std::vector<Read> reads;
    double endedAt;
    double issued;
    double arrivedAfter;  // seconds after the session
    const char* why;      // a part of the reason; nullptr: seeded live
  } cases[] = {
      {"an honest run", honest, 2.5, Issued, 15, nullptr},
      {"sent at once", honest, 2.5, Issued, 13, nullptr},
      {"a read off by the tolerance's width",
       {{36001.00, 0, false}, {36011.50, 0.5, true}, {36012.55, 1.5, false}},
       2.5,
       Issued,
       15,
       nullptr},
      {"a later read that jumps",
       {{36001.00, 0, false}, {36011.50, 0.5, true}, {36012.75, 1.5, false}},
       2.5,
       Issued,
       15,
       "its timer read 3 (36012.75) moves 1.25 s from the one before, but the turns between them "
       "take 1.00 s"},
      {"a later read that falls behind",
       {{36001.00, 0, false}, {36011.50, 0.5, true}, {36012.30, 1.5, false}},
       2.5,
       Issued,
       15,
       "moves 0.80 s"},
      {"a first read far from the session",
       {{36003.00, 0, false}},
       1,
       Issued,
       5,
       "its first timer read (36003.00) is 2.50 s from the session's time of day (36000.50)"},
      {"a first read before the session", {{35998.00, 0, false}}, 1, Issued, 5, "is -2.50 s"},
      {"over midnight",
       {{0.40, 0, false}, {5.40, 0.5, true}, {6.40, 1.5, false}},
       2.5,
       Day - 0.5,
       10,
       nullptr},
      {"a wait that goes back in time",
       {{36001.00, 0, false}, {36000.00, 0.5, true}},
       1.5,
       Issued,
       15,
       "s of play, but came 15.00 s after its session"},
      {"more play than time since the session", honest, 2.5, Issued, 11,
       "it shows 13.00 s of play, but came 11.00 s after its session"},
      {"sent too late", honest, 2.5, Issued, 74,
       "it came 74.00 s after its session, more than its 13.00 s of play and 60.00 s"},
      {"no read", {}, 0, Issued, 1, "the run reads no timer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string why =
        whyNotLive(paceOf(c.reads, c.endedAt), c.issued, c.issued + c.arrivedAfter);
    if (c.why == nullptr) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

TEST(LiveCheck, TheToleranceGrowsWithTheTurnsBetweenReads) {
  // 100 s of turns allow 0.05 + 0.5 s; 1 s of turns 0.055 s.
  EXPECT_EQ(
      whyNotLive(paceOf({{36001, 0, false}, {36101.50, 100, false}}, 100), Issued, Issued + 102),
      "");
  EXPECT_NE(
      whyNotLive(paceOf({{36001, 0, false}, {36101.65, 100, false}}, 100), Issued, Issued + 102),
      "");
  EXPECT_NE(whyNotLive(paceOf({{36001, 0, false}, {36002.07, 1, false}}, 1), Issued, Issued + 3),
            "");
  const TimerPace pace = paceOf({{36001, 0, false}, {36002.05, 1, false}, {36010, 2, true}}, 3);
  EXPECT_EQ(pace.pairsWithoutWait(), 1);
  EXPECT_NEAR(pace.largestStray(), 0.05, 1e-6);
}

}  // namespace
}  // namespace tarnwick::server
