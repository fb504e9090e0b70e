// How far the timer reads of recorded runs stray from the pace of their turns: the figure the
// live check's tolerance is set from. Run by hand on recordings made on the front ends:
//   build/tests/timer_pace_meter run1.replay run2.replay ...
// For each run: its reads' pairs without a wait for a key between them, the largest stray,
// and its playing time as the reads show it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "server/run_verifier.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: timer_pace_meter FILE.replay...\n");
    return 2;
  }
  double largest = 0;
  int pairs = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    tarnwick::server::RunBudget budget;
    budget.pace.fixed = 3600;  // no read strays: every pair is measured
    const tarnwick::server::Verdict verdict = tarnwick::server::verifyRun(text, budget);
    const tarnwick::server::TimerPace& pace = verdict.pace;
    std::printf("%s: %d pairs without a wait, largest stray %.3f s, %.2f s of play%s%s\n", argv[i],
                pace.pairsWithoutWait(), pace.largestStray(), pace.playingSeconds(),
                verdict.run ? "" : "; refused: ", verdict.run ? "" : verdict.refusal.c_str());
    if (pace.largestStray() > largest) largest = pace.largestStray();
    pairs += pace.pairsWithoutWait();
  }
  std::printf("all: %d pairs, largest stray %.3f s\n", pairs, largest);
  return 0;
}
