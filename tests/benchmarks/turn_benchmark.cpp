// One turn of the turn cycle on the headless console: status line, ship, wall row,
// objects, key poll, read-back and pace.
#include <benchmark/benchmark.h>

#include "console/audio_out.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "game/game_loop.h"

namespace {

using namespace tarnwick;

void BM_Turn(benchmark::State& benchmarkState) {
  console::HeadlessBackend backend;
  console::SilentAudio audio;
  console::Console console(backend, audio);
  game::GameState state;
  state.speedDelay = 100;
  game::startNewGame(state, console);
  game::startPit(state);
  state.spawnBias = -2000;  // no hostile ships: the pit never ends by a collision
  for (auto _ : benchmarkState) {
    game::playTurn(state, console);
    if (state.depth >= game::PitDepth) game::startPit(state), state.spawnBias = -2000;
    state.strength = 10;
  }
}
BENCHMARK(BM_Turn);

void BM_ScreenScroll(benchmark::State& benchmarkState) {
  console::Screen screen;
  const std::string row(80, static_cast<char>(177));
  for (auto _ : benchmarkState) {
    screen.moveCursor(24, 1);
    screen.printItem(row);
    screen.lineEnd();
    benchmark::DoNotOptimize(screen.cell(23, 1));
  }
}
BENCHMARK(BM_ScreenScroll);

}  // namespace

BENCHMARK_MAIN();
