// Records the golden replays of tests/replays again, from the autopilot's scenarios.
//
//   regenerate_replays            records each scenario in a temporary folder and says which
//                                 checked-in replay or expected output differs (changes nothing)
//   regenerate_replays --write    writes tests/replays/<name>.replay and <name>.out anew
//
// A golden replay holds for one version of the game's behaviour: write them only when a
// change of behaviour is meant, and look at the new expected screens before committing them.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/game_loop.h"
#include "halloffame/score_file.h"
#include "support/autopilot.h"
#include "support/recorded_run.h"

namespace {

using namespace tarnwick;
using testing::Autopilot;
using testing::AutopilotOptions;
using testing::StopRun;

const console::Key Escape = console::plainKey(console::EscapeChar);

// Ten entries from 20000 down to 1000: a score between them enters in the middle.
constexpr const char* HallOfFameFixture =
    "\"ORLA\",20000\r\n\"BEN\",15000\r\n\"CASS\",12000\r\n\"DEV\",9000\r\n\"EMBER\",7000\r\n"
    "\"FINN\",5000\r\n\"GUS\",4000\r\n\"HOLLY\",3000\r\n\"IVO\",2000\r\n\"JUNE\",1000\r\n";

// What a scenario looks for at each wait; `reached` says whether it saw what it is for.
struct Plan {
  Autopilot::Director director;
  std::function<bool()> reached;
};

struct Scenario {
  std::string name;
  std::string purpose;
  double startTimeOfDay;  // the seed, through the timer
  std::optional<std::string> scoreFile;
  AutopilotOptions options;
  std::function<Plan(Autopilot&)> plan;
};

bool keyWait(double deadline) { return deadline == console::Forever; }
bool turnWait(Autopilot& pilot, double deadline) {
  return !keyWait(deadline) && pilot.inTurn() && pilot.backend().pendingKeys() == 0;
}

// Flies pit 1 to its end, goes on into pit 2 and leaves it by Escape: stops on the summary.
Plan completedPit(Autopilot&) {
  auto completed = std::make_shared<bool>(false);
  return {[completed](Autopilot& pilot, double deadline) {
            if (keyWait(deadline) && pilot.screenShows("CONGRATULATIONS COMMANDER!!"))
              *completed = true;
            if (keyWait(deadline) && pilot.screenShows("Press escape again")) throw StopRun{};
            if (*completed && pilot.state().pitNumber == 2 && pilot.state().depth >= 40 &&
                turnWait(pilot, deadline)) {
              pilot.push(Escape);
              return true;
            }
            return false;
          },
          [completed] { return *completed; }};
}

// Flies until the seventh bonus brings a spare ship, then pauses: stops on the paused turn.
Plan bonusShip(Autopilot&) {
  auto paused = std::make_shared<bool>(false);
  return {[paused](Autopilot& pilot, double deadline) {
            if (*paused && keyWait(deadline) && pilot.inTurn()) throw StopRun{};
            if (pilot.state().ships == 2 && turnWait(pilot, deadline)) {
              pilot.push("p");
              *paused = true;
              return true;
            }
            return false;
          },
          [paused] { return *paused; }};
}

// As bonusShip, then flies into the walls: stops on the screen of the ship lost with a spare.
Plan lostShipWithSpare(Autopilot&) {
  auto lost = std::make_shared<bool>(false);
  return {[lost](Autopilot& pilot, double deadline) {
            if (pilot.state().ships == 2) pilot.steering = testing::Steering::Crash;
            if (keyWait(deadline) &&
                pilot.screenShows("Fortunately, you were rescued by your backup.")) {
              *lost = true;
              throw StopRun{};
            }
            return false;
          },
          [lost] { return *lost; }};
}

// Flies to depth 400 of pit 1, then into the walls; the score enters the fixture's table, the
// name is typed, and the player declines another game.
Plan hallOfFame(Autopilot&) {
  auto entered = std::make_shared<bool>(false);
  return {[entered](Autopilot& pilot, double deadline) {
            if (pilot.state().depth >= 400) pilot.steering = testing::Steering::Crash;
            if (keyWait(deadline) && pilot.screenShows("You have qualified for the hall of fame."))
              *entered = true;
            return false;
          },
          [entered] { return *entered; }};
}

// Escape after 60 turns, another game from the summary, Escape again: stops on the summary.
Plan escape(Autopilot&) {
  auto summaries = std::make_shared<int>(0);
  return {[summaries](Autopilot& pilot, double deadline) {
            if (keyWait(deadline) && pilot.screenShows("Press escape again")) {
              if (++*summaries == 2) throw StopRun{};
              pilot.push(" ");
              return true;
            }
            if (pilot.state().depth >= 60 && turnWait(pilot, deadline)) {
              pilot.push(Escape);
              return true;
            }
            return false;
          },
          [summaries] { return *summaries == 2; }};
}

// Flies pit after pit until pit 8 has begun, then Escape there: stops on the summary. The
// long run the terminal's byte meters take their floor from.
Plan longRun(Autopilot&) {
  auto reached = std::make_shared<bool>(false);
  return {[reached](Autopilot& pilot, double deadline) {
            if (keyWait(deadline) && pilot.screenShows("Press escape again")) throw StopRun{};
            if (pilot.state().pitNumber == 8 && pilot.state().depth >= 40 &&
                turnWait(pilot, deadline)) {
              *reached = true;
              pilot.push(Escape);
              return true;
            }
            return false;
          },
          [reached] { return *reached; }};
}

std::vector<Scenario> scenarios() {
  AutopilotOptions speed5;
  speed5.speedDigit = 5;
  return {
      {"completed_pit",
       "pit 1 flown to its end, then Escape in pit 2",
       36000.0,
       std::nullopt,
       {},
       completedPit},
      {"bonus_ship",
       "the seventh bonus brings a spare ship; paused",
       45000.5,
       std::nullopt,
       {},
       bonusShip},
      {"lost_ship_spare",
       "a ship lost with a spare left",
       45000.5,
       std::nullopt,
       {},
       lostShipWithSpare},
      {"hall_of_fame",
       "a score entering a full table in the middle",
       52000.25,
       HallOfFameFixture,
       {},
       hallOfFame},
      {"escape", "Escape, another game, Escape again (speed 5)", 61000.75, std::nullopt, speed5,
       escape},
      {"long_run", "pits 1 to 7 flown, Escape in pit 8", 70000.5, std::nullopt, {}, longRun},
  };
}

struct Recorded {
  std::string replay;
  std::string output;
};

std::optional<Recorded> record(const Scenario& scenario, const std::filesystem::path& folder) {
  const std::filesystem::path replayPath = folder / (scenario.name + ".replay");
  const std::filesystem::path scoresPath = folder / "tarnwick.sco";
  std::filesystem::remove(scoresPath);
  if (scenario.scoreFile) std::ofstream(scoresPath, std::ios::binary) << *scenario.scoreFile;

  testing::HeadlessConsole h{scenario.startTimeOfDay};
  game::GameState state;
  Autopilot pilot(h.backend, h.console, state, scenario.options);
  const Plan plan = scenario.plan(pilot);
  pilot.director = plan.director;
  const halloffame::ScoreFile scoreFile(scoresPath);
  const testing::RunOutcome outcome =
      testing::runMainRoutineRecorded(h, state, scoreFile, replayPath, scenario.scoreFile);
  if (outcome.errorStop || !plan.reached()) {
    std::cerr << scenario.name << ": the run did not show " << scenario.purpose
              << " (it ended: " << outcome.end << ")\n"
              << outcome.screen;
    return std::nullopt;
  }
  std::optional<std::string> replay = testing::readFileBytes(replayPath);
  if (!replay) return std::nullopt;
  std::cerr << scenario.name << ": " << scenario.purpose << "; " << pilot.turnsFlown() << " turns, "
            << replay->size() << " bytes\n";
  return Recorded{*replay, outcome.replayOutput()};
}

}  // namespace

int main(int argc, char** argv) {
  const bool write = argc == 2 && std::string(argv[1]) == "--write";
  if (argc > 2 || (argc == 2 && !write)) {
    std::cerr << "usage: regenerate_replays [--write]\n";
    return 2;
  }
  const std::filesystem::path goldens =
      std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "replays";
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tarnwick-regenerate-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::cerr << "cannot make a temporary folder\n";
    return 1;
  }
  const std::filesystem::path folder = pattern;

  int failures = 0, differences = 0;
  for (const Scenario& scenario : scenarios()) {
    const std::optional<Recorded> recorded = record(scenario, folder);
    if (!recorded) {
      ++failures;
      continue;
    }
    const std::filesystem::path replayPath = goldens / (scenario.name + ".replay");
    const std::filesystem::path outputPath = goldens / (scenario.name + ".out");
    if (write) {
      std::ofstream(replayPath, std::ios::binary) << recorded->replay;
      std::ofstream(outputPath, std::ios::binary) << recorded->output;
      std::cerr << "  wrote " << replayPath.string() << " and " << outputPath.filename().string()
                << "\n";
    } else if (testing::readFileBytes(replayPath) != recorded->replay ||
               testing::readFileBytes(outputPath) != recorded->output) {
      ++differences;
      std::cerr << "  differs from " << replayPath.string()
                << " (run with --write to replace it)\n";
    }
  }
  std::filesystem::remove_all(folder);
  if (failures > 0) return 1;
  return differences > 0 ? 3 : 0;
}
