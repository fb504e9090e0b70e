// The headless autopilot: a short plan over the rows below the ship, and the screens' answers.
#include "support/autopilot.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "common/game_types.h"
#include "console/keys.h"
#include "game/game_loop.h"

namespace tarnwick::testing {

namespace {

namespace scan = console::scan;

// Rows and columns count from 1, and the planning tables in steer() have one spare slot each so
// that these numbers index them directly.
constexpr int TopRow = 2, BottomRow = 23, LeftColumn = 1, RightColumn = 80;
constexpr int NewestPitRow = 23;  // rows below it are not yet known
constexpr int StatusRow = 25;

// What meeting each thing costs the plan, by steering; open cells cost nothing.
constexpr double WallCost = 5, ScoutCost = 40, CruiserCost = 1000, BlackHoleCost = 30,
                 GeodCost = -3;
// Negative costs attract: under Steering::Crash the same cheapest-path search heads for walls and
// ships, while black holes and geods count as open cells.
constexpr double CrashWallCost = -5, CrashScoutCost = -8, CrashCruiserCost = -10;
constexpr double FutureDiscount = 0.93;  // later turns count a little less: the pit may change
constexpr double RowPreference = 0.03;   // per row away from the preferred row, a turn
constexpr int PreferredRow = 9;          // high enough to see the rows coming
constexpr double KeyCost = 0.001;        // no key, when a move gains nothing

struct Move {
  int rowStep, columnStep;
  std::uint8_t code;  // 0: no key
};
// The entry without a key must stay first: steer() starts from it and randomKey() skips index 0.
constexpr std::array<Move, 9> Moves = {{{0, 0, 0},
                                        {-1, -1, scan::Home},
                                        {-1, 0, scan::Up},
                                        {-1, 1, scan::PageUp},
                                        {0, -1, scan::Left},
                                        {0, 1, scan::Right},
                                        {1, -1, scan::End},
                                        {1, 0, scan::Down},
                                        {1, 1, scan::PageDown}}};
constexpr std::array<const char*, 6> DoubleMoves = {"1", "3", "4", "6", "7", "9"};

int clampRow(int row) { return row < TopRow ? TopRow : row > BottomRow ? BottomRow : row; }
int clampColumn(int column) {
  return column < LeftColumn ? LeftColumn : column > RightColumn ? RightColumn : column;
}

double meetingCost(int code, Steering steering) {
  const bool crash = steering == Steering::Crash;
  switch (code) {
    case glyph::WallGlyph: return crash ? CrashWallCost : WallCost;
    case glyph::ScoutGlyph: return crash ? CrashScoutCost : ScoutCost;
    case glyph::CruiserGlyph: return crash ? CrashCruiserCost : CruiserCost;
    case glyph::BlackHoleGlyph: return crash ? 0 : BlackHoleCost;
    case glyph::GeodGlyph: return crash ? 0 : GeodCost;
    default: return 0;
  }
}

}  // namespace

// The generator is seeded from the member, since settings has been moved from by then; this relies
// on options being declared before random_. Changing options.seed later does not reseed it.
Autopilot::Autopilot(console::HeadlessBackend& backend, const console::Console& console,
                     const game::GameState& state, AutopilotOptions settings)
    : options(std::move(settings)),
      backend_(backend),
      console_(console),
      state_(state),
      random_(options.seed) {
  backend_.onWait = [this](console::HeadlessBackend&, double deadline) { onWait(deadline); };
}

// The hook captures this, so it must not outlive the pilot; the backend has to outlive the pilot
// for this write.
Autopilot::~Autopilot() { backend_.onWait = nullptr; }

bool Autopilot::inTurn() const {
  return state_.endReason == EndReason::PitCompleted && state_.depth < game::PitDepth &&
         console_.screen().rowText(StatusRow).find("level") != std::string::npos;
}

std::string Autopilot::screenText() const { return console_.screen().toText(); }

bool Autopilot::screenShows(const std::string& text) const {
  return screenText().find(text) != std::string::npos;
}

// Works out, for each place reachable after k turns, the cheapest total cost from there to the end
// of the plan, then picks the move into the cheapest place for k = 1.
console::Key Autopilot::steer() const {
  if (steering == Steering::Drift) return {};
  const console::Screen& screen = console_.screen();
  // After k more turns the pit has scrolled k rows: a ship at (row, column) then meets what
  // the screen shows now at (row + k, column). The plan is worked backwards from the last turn.
  const int turns = options.lookAhead;
  // Only two layers are kept. Old values left in them do no harm: the places reachable after k
  // turns lead only to places already filled in for k + 1.
  std::array<std::array<double, RightColumn + 1>, BottomRow + 1> later{}, now{};
  for (int k = turns; k >= 1; --k) {
    // A wall met next turn costs 5 * 0.93 = 4.65, one met ten turns on about 2.42.
    const double weight = std::pow(FutureDiscount, k);
    // After k turns the ship is at most k rows and columns away: only those places count.
    const int firstRow = clampRow(state_.shipRow - k), lastRow = clampRow(state_.shipRow + k);
    const int firstColumn = clampColumn(state_.shipCol - k),
              lastColumn = clampColumn(state_.shipCol + k);
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = firstColumn; column <= lastColumn; ++column) {
        double cost = RowPreference * std::abs(row - PreferredRow);
        // With k = 4, a ship in row 20 would meet row 24, below the pit rows on screen, so only
        // the row preference counts there.
        if (row + k <= NewestPitRow)
          cost += weight * meetingCost(screen.cell(row + k, column).code, steering);
        // The last planned turn has nothing after it, and the table for later turns is still empty
        // then.
        if (k < turns) {
          double best = std::numeric_limits<double>::infinity();
          for (const Move& move : Moves) {
            const double next =
                later[clampRow(row + move.rowStep)][clampColumn(column + move.columnStep)] +
                (move.code != 0 ? KeyCost : 0);
            if (next < best) best = next;
          }
          cost += best;
        }
        now[row][column] = cost;
      }
    }
    std::swap(later, now);
  }
  const Move* chosen = &Moves[0];
  double best = std::numeric_limits<double>::infinity();
  for (const Move& move : Moves) {
    const double cost = later[clampRow(state_.shipRow + move.rowStep)]
                             [clampColumn(state_.shipCol + move.columnStep)] +
                        (move.code != 0 ? KeyCost : 0);
    // Strictly less, so equal costs go to the earlier entry in Moves. Pushing against an edge
    // clamps to the same place and costs KeyCost more, so staying wins.
    if (cost < best) best = cost, chosen = &move;
  }
  return chosen->code == 0 ? console::Key{} : console::extendedKey(chosen->code);
}

// Out of 100 draws, on average 40 are moves, 10 other extended codes, 35 plain bytes, 5
// DoubleMoves digits, 6 the pause and 4 Escape.
console::Key Autopilot::randomKey() {
  const int kind = std::uniform_int_distribution<int>(0, 99)(random_);
  // Drawn as int and narrowed, because the standard distribution does not support 8-bit types.
  auto byte = [this] {
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random_));
  };
  if (kind < 40) return console::extendedKey(Moves[1 + random_() % (Moves.size() - 1)].code);
  if (kind < 50) return console::extendedKey(byte());
  if (kind < 85) return console::plainKey(byte());
  if (kind < 90) return DoubleMoves[random_() % DoubleMoves.size()];
  if (kind < 96) return "p";
  return console::plainKey(console::EscapeChar);
}

void Autopilot::answerScreen() {
  // With a chance of 0 nothing is drawn, so the generator's sequence is left untouched.
  if (options.randomKeyChance > 0 &&
      std::bernoulli_distribution(options.randomKeyChance)(random_)) {
    push(randomKey());
    return;
  }
  if (inTurn()) {
    push("p");  // the game is paused: go on
  } else if (screenShows("Please choose now")) {
    push(std::to_string(options.speedDigit < 0 ? 0 : options.speedDigit));
    speedChosen_ = true;
  } else if (screenShows("Choose one:")) {
    // With speedDigit 3 this menu gets "p" first, the speed screen "3", and the menu "s" from then
    // on, as speedChosen_ is never cleared.
    push(options.speedDigit >= 0 && !speedChosen_ ? "p" : "s");
  } else if (screenShows("Do you wish to play again?")) {
    push(options.playAgain ? "y" : "n");
  } else if (screenShows("Press escape again to leave game")) {
    push(options.leaveOnEscape ? console::plainKey(console::EscapeChar) : console::Key(" "));
  } else if (screenShows("Press any key")) {
    push(" ");
  } else if (screenShows("What is your name")) {
    // The whole name and Enter are queued during one wait; onWait() adds nothing while any of them
    // are pending.
    for (char c : options.name) push(console::plainKey(static_cast<std::uint8_t>(c)));
    push(console::plainKey(console::EnterChar));
  } else {
    push(" ");
  }
}

void Autopilot::onWait(double deadline) {
  // The director comes first, even when keys are pending, and a wait it handles is not counted in
  // turnsFlown_.
  if (director && director(*this, deadline)) return;
  if (backend_.pendingKeys() > 0) return;
  if (deadline == console::Forever) {
    answerScreen();
    return;
  }
  // Timed waits outside a turn get no key.
  if (!inTurn()) return;
  ++turnsFlown_;
  const bool randomTurn =
      options.randomKeyChance > 0 && std::bernoulli_distribution(options.randomKeyChance)(random_);
  const console::Key key = randomTurn ? randomKey() : steer();
  if (!key.empty()) push(key);
}

}  // namespace tarnwick::testing
