// Whether a run's timer reads are the clock of the server's session it began with, read as it
// was played: the first within a few seconds of the session's time of day, each later one as
// far on as the turns played since (any amount further across a wait for a key), and the run
// sent no later after the session than its own playing time and an allowance.
#pragma once

#include <optional>
#include <string>

namespace tarnwick::server {

// How far a timer read may stray from the pace of the turns played since the read before:
// `fixed` seconds and `share` of the time those turns take.
// Recordings of the terminal and the page strayed at most 0.02 s (timer_pace_meter).
struct PaceTolerance {
  double fixed = 0.05;
  double share = 0.005;
  double of(double seconds) const { return fixed + share * seconds; }
};

// The rules a run with a session is held to.
struct LiveRules {
  double firstReadSeconds = 2.0;  // the first timer read from the session's time of day
  double graceSeconds = 60.0;     // after the run's own playing time, for naming and sending
  PaceTolerance pace;
};

// What a run's timer reads show, gathered as the replay plays (a few numbers, whatever the
// run's length).
class TimerPace {
 public:
  explicit TimerPace(PaceTolerance tolerance = {}) : tolerance_(tolerance) {}

  // A timer read of `seconds` (since midnight) at `playedAt` on the game's clock as the replay
  // plays it (turns and tunes; a wait for a key takes none of it), `afterWait` when a wait for
  // a key came since the read before.
  void read(double seconds, double playedAt, bool afterWait);
  // The run ended at `playedAt`.
  void end(double playedAt);

  bool anyRead() const { return first_.has_value(); }
  double firstRead() const { return first_.value_or(0); }
  // From the first read to the run's end, as its reads and turns show it.
  double playingSeconds() const { return playing_; }
  // The time since the last read that only the turns show (its tolerance applies to it).
  double tailSeconds() const { return tail_; }
  // The first read that strays from the pace of the turns, if one does.
  const std::string& strayed() const { return strayed_; }
  // How far the reads strayed at most from the turns' pace, over the pairs of reads without a
  // wait between them, and how many such pairs there were (what the tolerance is measured on).
  double largestStray() const { return largestStray_; }
  int pairsWithoutWait() const { return paced_; }

 private:
  PaceTolerance tolerance_;
  std::optional<double> first_;
  double lastSeconds_ = 0;
  double lastPlayedAt_ = 0;
  double playing_ = 0;
  double tail_ = 0;
  int reads_ = 0;
  int paced_ = 0;
  double largestStray_ = 0;
  std::string strayed_;
};

// Why a run with these reads is not seeded live by a session issued at `issuedAt` and a run
// that arrived at `arrivedAt` (both in seconds since 1970, UTC); empty when it is.
std::string whyNotLive(const TimerPace& pace, double issuedAt, double arrivedAt,
                       const LiveRules& rules = {});

}  // namespace tarnwick::server
