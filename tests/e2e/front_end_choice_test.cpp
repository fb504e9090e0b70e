// The real binary where neither of its front ends can play (no terminal on standard input
// and output, no display): --help, each front end's option and the choice without an
// option say why in the same words; --help fits 79 columns while it says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "support/binary_run.h"
#include "support/flowed_text.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {
namespace {

using tarnwick::testing::flowed;

TEST(FrontEndChoice, WhereNoneCanPlayEachIsSaidTheSameWayEverywhere) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
  TempDir folder;
  const BinaryResult help = runTarnwick({"--help"}, folder.path());
  ASSERT_EQ(help.status, 0) << help.err;
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;

  const BinaryResult automatic = runTarnwick({"--mute"}, folder.path());
  EXPECT_EQ(automatic.status, 2);
  std::string refusals;
  for (const char* option : {"--terminal", "--window"}) {
    SCOPED_TRACE(option);
    const BinaryResult asked = runTarnwick({option, "--mute"}, folder.path());
    EXPECT_EQ(asked.status, 2);
    // One line: "tarnwick: --window cannot play here: why".
    const std::string prefix = std::string("tarnwick: ") + option + " cannot play here: ";
    ASSERT_EQ(asked.err.find(prefix), 0u) << asked.err;
    ASSERT_EQ(asked.err.find('\n'), asked.err.size() - 1) << asked.err;
    const std::string said = asked.err.substr(10, asked.err.size() - 11);
    EXPECT_NE(flowed(help.out).find(said), std::string::npos) << said << "\n" << help.out;
    refusals += asked.err;
  }
  EXPECT_EQ(automatic.err, refusals);
  EXPECT_FALSE(std::filesystem::exists(folder / "tarnwick.sco"));
}

}  // namespace
}  // namespace tarnwick::testing
