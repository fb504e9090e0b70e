// The place of the hall of fame's file.
#include "run/score_place.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tarnwick::run {

namespace {
constexpr const char* GameFolder = "tarnwick";
}

// A variable set to nothing comes back as an empty string, not as nullopt, so callers must test
// for both. The copy stays valid if the environment changes later.
std::optional<std::string> processEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> userDataFolder(const EnvironmentReader& environment) {
  // A relative XDG_DATA_HOME is to be ignored, as an empty one is.
  if (const std::optional<std::string> data = environment("XDG_DATA_HOME");
      data && std::filesystem::path(*data).is_absolute()) {
    return std::filesystem::path(*data) / GameFolder;
  }
  std::optional<std::string> home = environment("HOME");
  // An empty HOME counts as unset, but a relative one such as "games" skips the password database
  // and ends as nullopt below.
  if (!home || home->empty()) {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
      home = entry->pw_dir;
  }
  if (!home || !std::filesystem::path(*home).is_absolute()) return std::nullopt;
  return std::filesystem::path(*home) / ".local" / "share" / GameFolder;
}

// Only builds a path and creates no folder; the fallback is relative, so it follows the current
// directory at the time of use.
std::filesystem::path scoreFilePath(const Options& options, const EnvironmentReader& environment) {
  if (options.scores) return *options.scores;
  if (options.userScores) {
    if (const std::optional<std::filesystem::path> folder = userDataFolder(environment))
      return *folder / ScoreFileName;
  }
  return ScoreFileName;
}

}  // namespace tarnwick::run
