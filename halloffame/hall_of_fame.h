// The hall of fame at the end of a game: the name entry, the table and its file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "halloffame/score_file.h"

namespace tarnwick::halloffame {

// Reads the table from `store`; when `score` beats an entry, asks for the player's name
// (askPlayerName, no lock held), sets `score` to EnteredScore and saves the entry into the
// table as it stands then (ScoreStore::save; while another game holds the file, "waiting for
// another game to save..." stands on row 22 and a signal still ends the run). Shows the table on a
// cleared screen ("SCORE", "NAME", ranks and scores from column 33, names from column 45,
// rows 8..17), a message on rows 22 to 24 when the score was not saved or a damaged file was
// kept (noticeRows), then "Press any key to continue..." on row 20, drops the keys typed before
// it and waits for one key.
// Returns with the cursor at row 21, column 1. Never throws for a fault of the file; console error
// stops pass through.
void showHallOfFame(float& score, console::Console& console, const ScoreStore& store);

// The rows from row 22 of a message that says `lead` and then names `file` (when not empty),
// quoted as messages quote names: "Score not saved: not a regular file: "/dev/full"". The text is
// broken at spaces into rows of at most 79 columns, three at most, for rows 22 to 24 (below the
// prompt that the play-again question covers; row 25 stays empty); a word longer than a row is
// split. A name too long for them loses its middle ("/home/pl...e/tarnwick"), never the
// reason before it. A reason longer than the rows is cut.
std::vector<std::string> noticeRows(std::string_view lead, const std::filesystem::path& file);

// Clears the screen, prints "You have qualified for the hall of fame.", drops the keys typed
// before it and asks "What is your name" until the typed line is accepted (readTypedName); a
// refused line prints "Redo from start" on the next row and the prompt again on the row after it.
// Stores the accepted name into `name`, exactly as typed (storableName makes it fit the file).
void askPlayerName(std::string& name, console::Console& console);

// The name a typed line gives: leading and trailing spaces dropped; a line beginning with a
// double quote gives the text up to the next double quote (or the end), and only spaces
// may follow that quote. Empty when the line is refused: a comma outside the quotes, or
// anything else after the closing quote.
std::optional<std::string> readTypedName(std::string_view line);

}  // namespace tarnwick::halloffame
