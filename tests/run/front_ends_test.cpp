// The table of front ends: a front end that this build lacks, or that this machine cannot
// show, is said the same way by --help, by its option and by the choice without an option.
#include "run/front_ends.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/flowed_text.h"

namespace tarnwick::run {
namespace {

// Entries that stand for the front ends: shown, or not with a long reason.
int neverOpened(console::FrontEndRun&) {
  // Records a failure in whichever test is running without stopping it, so choosing a front end
  // may ask whether it can be shown but must not open it. The return value only completes the
  // signature.
  ADD_FAILURE() << "a front end was opened";
  return 1;
}
bool shown(std::string&) { return true; }
bool notShown(std::string& whyNot) {
  // This must stay word for word the same as NotShownText below, because the cases compare the
  // reason exactly.
  whyNot = "there is nothing here to show it on, not even a thing that looks like a screen";
  return false;
}
// The tests hand FrontEnds the addresses of these entries, so they live at namespace scope and
// outlast every table built from them.
const console::FrontEndEntry TerminalShown{"terminal", &shown, &neverOpened};
const console::FrontEndEntry TerminalNotShown{"terminal", &notShown, &neverOpened};
const console::FrontEndEntry WindowShown{"window", &shown, &neverOpened};
const console::FrontEndEntry WindowNotShown{"window", &notShown, &neverOpened};

const std::string NotShownText =
    "there is nothing here to show it on, not even a thing that looks like a screen";

// Takes the words by value so that the program name can go in front, where argv[0] belongs. The
// pointers in argv lead into these strings, so words must not change once the loop has run.
Options parsed(std::vector<std::string> words) {
  words.insert(words.begin(), "tarnwick");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  // The closing null is left out of the count passed on: {"--window"} gives a count of 2 and an
  // argv of three pointers.
  argv.push_back(nullptr);
  std::ostringstream errors;
  const std::optional<Options> options =
      parseOptions(static_cast<int>(words.size()), argv.data(), errors);
  // An ASSERT cannot stand in a function that returns a value, so a failed parse is recorded here
  // and default options let the test go on.
  EXPECT_TRUE(options) << errors.str();
  return options.value_or(Options{});
}

using tarnwick::testing::flowed;

TEST(FrontEnds, OneThatCannotPlayHereIsSaidTheSameWayEverywhere) {
  const struct {
    const char* name;
    std::vector<const console::FrontEndEntry*> built;
    const char* row;  // the front end that cannot play here
    std::string why;
  } cases[] = {
      {"the window not in this build", {&TerminalNotShown}, "window", "this build has no window"},
      {"the terminal not in this build",
       {&WindowNotShown},
       "terminal",
       "this build has no terminal front end"},
      {"no front end in this build", {}, "terminal", "this build has no terminal front end"},
      {"a window this machine cannot show",
       {&TerminalNotShown, &WindowNotShown},
       "window",
       NotShownText},
      {"a terminal this machine cannot show",
       {&WindowNotShown, &TerminalNotShown},
       "terminal",
       NotShownText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrontEnds frontEnds(c.built);
    // The name must be one findFrontEnd knows, since its result is dereferenced unchecked.
    const FrontEndRow& row = *findFrontEnd(c.row);
    // Built once from the row and the expected reason, then looked for in all three places, so a
    // wording that differs in one of them fails.
    const std::string said = notHereText(row, c.why);
    EXPECT_EQ(frontEnds.whyNotHere(row), c.why);
    // --help, under the option.
    EXPECT_NE(flowed(usage(frontEnds))
                  .find(std::string(row.option) + " " + std::string(row.help) + " " + said),
              std::string::npos)
        << usage(frontEnds);
    // The option.
    const FrontEndChoice asked = chooseFrontEnd(parsed({std::string(row.option)}), frontEnds);
    // A front end asked for by name is not replaced by another: no row, and its own refusal alone.
    EXPECT_EQ(asked.row, nullptr);
    EXPECT_EQ(asked.refusals, std::vector<std::string>{said});
    // No option, and nowhere else to play either.
    const FrontEndChoice automatic = chooseFrontEnd(parsed({}), frontEnds);
    EXPECT_EQ(automatic.row, nullptr);
    EXPECT_NE(std::find(automatic.refusals.begin(), automatic.refusals.end(), said),
              automatic.refusals.end());
    // There is one refusal for each row of the table, not for each entry built: the case with no
    // entries still expects them all.
    EXPECT_EQ(automatic.refusals.size(), std::size(FrontEndRows));
  }
}

// The order of the built entries does not count: with the window listed before the terminal, the
// terminal is still chosen.
TEST(FrontEnds, WithoutAnOptionTheFirstThatCanPlayHereIsChosen) {
  const struct {
    const char* name;
    std::vector<const console::FrontEndEntry*> built;
    std::vector<std::string> words;
    // A null row with no refusals means headless; a null row with refusals means nothing could
    // play.
    const char* chosen;  // nullptr: headless
  } cases[] = {
      {"a terminal", {&TerminalShown, &WindowShown}, {}, "terminal"},
      {"a display only", {&TerminalNotShown, &WindowShown}, {}, "window"},
      {"a display and a build without the terminal", {&WindowShown}, {}, "window"},
      {"the entries in another order", {&WindowShown, &TerminalShown}, {}, "terminal"},
      {"--window with a terminal", {&TerminalShown, &WindowShown}, {"--window"}, "window"},
      {"--headless", {}, {"--replay", "r", "--headless"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FrontEnds frontEnds(c.built);
    const FrontEndChoice choice = chooseFrontEnd(parsed(c.words), frontEnds);
    EXPECT_EQ(choice.row, c.chosen ? findFrontEnd(c.chosen) : nullptr);
    EXPECT_TRUE(choice.refusals.empty());
    if (choice.row) {
      // Nothing is said of it in --help.
      EXPECT_EQ(usage(frontEnds).find(std::string(choice.row->option) + " cannot play here"),
                std::string::npos);
    }
  }
}

TEST(FrontEnds, WhenOneCannotOpenAfterAllAnotherThatCanPlayHereIsTried) {
  const FrontEnds frontEnds(
      std::vector<const console::FrontEndEntry*>{&TerminalShown, &WindowShown});
  const FrontEndRow* window = findFrontEnd("window");
  const FrontEndRow* terminal = findFrontEnd("terminal");
  // The first argument holds the rows already tried. With the window tried the terminal is left;
  // with both tried nothing is.
  EXPECT_EQ(frontEndInstead(std::vector{window}, frontEnds), terminal);
  EXPECT_EQ(frontEndInstead(std::vector{window, terminal}, frontEnds), nullptr);
  const FrontEnds windowOnly(
      std::vector<const console::FrontEndEntry*>{&TerminalNotShown, &WindowShown});
  // The terminal was not tried here, but it cannot be shown, so it is no substitute.
  EXPECT_EQ(frontEndInstead(std::vector{window}, windowOnly), nullptr);
}

TEST(FrontEnds, HelpFitsSeventyNineColumnsWhateverItSays) {
  const std::vector<std::vector<const console::FrontEndEntry*>> builds = {
      {&TerminalShown, &WindowShown}, {&TerminalNotShown, &WindowNotShown}, {}};
  for (const auto& built : builds) {
    const std::string text = usage(FrontEnds(built));
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      // getline drops the newline, so the 79 columns are text alone.
      EXPECT_LE(line.size(), 79u) << line;
      // back() on an empty string is undefined, so blank lines skip the check.
      if (!line.empty()) {
        EXPECT_NE(line.back(), ' ') << "a line ends in a space: '" << line << "'";
      }
    }
    // Without this an empty help text would pass, as the loop would check nothing.
    EXPECT_GT(count, 20);
  }
}

}  // namespace
}  // namespace tarnwick::run
