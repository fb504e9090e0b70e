// The live check: a run's timer reads held to the session's clock and the pace of its turns.
#include "server/live_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarnwick::server {

namespace {

constexpr double SecondsPerDay = 86400.0;

// `seconds` moved into [from, from + a day): a time of day has no date.
double intoDay(double seconds, double from) {
  // fmod keeps the sign of its operand, so a day is added and the remainder taken again. With
  // seconds 10 and from 86390, the difference of -86380 becomes 20 and the result is 86410, just
  // past midnight.
  return from + std::fmod(std::fmod(seconds - from, SecondsPerDay) + SecondsPerDay, SecondsPerDay);
}

std::string fixed2(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

void TimerPace::read(double seconds, double playedAt, bool afterWait) {
  ++reads_;
  if (!first_) {
    first_ = seconds;
  } else {
    const double turns = playedAt - lastPlayedAt_;
    const double allowed = tolerance_.of(turns);
    double moved = 0;
    if (afterWait) {
      // At least the turns' time; what more a wait took is any forward step.
      moved = intoDay(seconds - lastSeconds_, turns - allowed);
    } else {
      // The window reaches half a day to either side of the turns' time, so a clock slightly
      // behind gives a small stray and not almost a day. For 5 s of turns and a clock 4.8 s on,
      // the stray is 0.2 s, above the allowed 0.075 s.
      moved = intoDay(seconds - lastSeconds_, turns - SecondsPerDay / 2);
      ++paced_;
      largestStray_ = std::max(largestStray_, std::fabs(moved - turns));
      if (std::fabs(moved - turns) > allowed && strayed_.empty()) {
        strayed_ = "its timer read " + std::to_string(reads_) + " (" + fixed2(seconds) +
                   ") moves " + fixed2(moved) + " s from the one before, but the turns between " +
                   "them take " + fixed2(turns) + " s";
      }
    }
    playing_ += moved;
  }
  // The first read sets these too, as the start from which the next one is measured.
  lastSeconds_ = seconds;
  lastPlayedAt_ = playedAt;
  tail_ = 0;
}

void TimerPace::end(double playedAt) {
  if (!first_) return;
  tail_ = playedAt - lastPlayedAt_;
  playing_ += tail_;
  lastPlayedAt_ = playedAt;
}

std::string whyNotLive(const TimerPace& pace, double issuedAt, double arrivedAt,
                       const LiveRules& rules) {
  if (!pace.anyRead()) return "the run reads no timer";
  const double sessionTime = intoDay(issuedAt, 0);
  // Centred on zero, so midnight does no harm: a session at 86399 and a first read of 1 are 2 s
  // apart.
  const double offset = intoDay(pace.firstRead() - sessionTime, -SecondsPerDay / 2);
  if (std::fabs(offset) > rules.firstReadSeconds)
    return "its first timer read (" + fixed2(pace.firstRead()) + ") is " + fixed2(offset) +
           " s from the session's time of day (" + fixed2(sessionTime) + ")";
  if (!pace.strayed().empty()) return pace.strayed();
  // Counts from the session's issue, as elapsed does, so the two can be compared.
  const double runEnd = offset + pace.playingSeconds();
  const double elapsed = arrivedAt - issuedAt;
  if (runEnd > elapsed + rules.pace.of(pace.tailSeconds()))
    return "it shows " + fixed2(runEnd) + " s of play, but came " + fixed2(elapsed) +
           " s after its session";
  if (elapsed > runEnd + rules.graceSeconds)
    return "it came " + fixed2(elapsed) + " s after its session, more than its " + fixed2(runEnd) +
           " s of play and " + fixed2(rules.graceSeconds) + " s";
  return "";
}

}  // namespace tarnwick::server
