// Where the hall of fame's file is: the one --scores names, the player's data folder with
// --user-scores, or tarnwick.sco in the current directory, as it always was.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "run/options.h"

namespace tarnwick::run {

// The hall of fame's file, in the current directory.
inline constexpr const char* ScoreFileName = "tarnwick.sco";

// Reads an environment variable: nothing when it is not set.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
std::optional<std::string> processEnvironment(const char* name);

// The player's data folder for the game: $XDG_DATA_HOME/tarnwick when XDG_DATA_HOME is an
// absolute path, else $HOME/.local/share/tarnwick (HOME, or the password database's home
// when HOME is unset); nothing when neither can be found.
std::optional<std::filesystem::path> userDataFolder(const EnvironmentReader& environment);

// The score file the options choose. With --user-scores and no data folder to be found, the
// current directory's file.
std::filesystem::path scoreFilePath(const Options& options,
                                    const EnvironmentReader& environment = processEnvironment);

}  // namespace tarnwick::run
