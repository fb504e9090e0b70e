// The command line: every option in both GNU forms, each mistake's message, and --help.
#include "run/options.h"

#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "run/front_ends.h"

namespace tarnwick::run {
namespace {

// Feeds lists of command-line words to parseOptions and compares the options and error text that
// come back with the expected ones. The parse helper builds an argv from a list, and Parsed
// carries both outcomes, so a test can check the options, the text or both. Two tables hold the
// bulk of the rules: accepted lines with their field values, and refused lines with their exact
// message. The later tests take up score files, front ends, the replay link and the usage text.
struct Parsed {
  std::optional<Options> options;
  std::string errors;
};

// Takes the words by value because it adds the program name in front and hands out writable
// pointers into the strings. For {"--mute"} the call sees argc 2 and argv {"tarnwick", "--mute",
// nullptr}.
Parsed parse(std::vector<std::string> words) {
  words.insert(words.begin(), "tarnwick");
  std::vector<char*> argv;
  // The pointers are taken only after the insert above. Changing words later could move the
  // strings and leave argv dangling.
  for (std::string& word : words) argv.push_back(word.data());
  // This gives argv its customary closing null. argc comes from words.size(), so the null is not
  // counted.
  argv.push_back(nullptr);
  std::ostringstream errors;
  Parsed parsed{parseOptions(static_cast<int>(words.size()), argv.data(), errors), {}};
  // The text is copied out once parseOptions has finished writing to the stream.
  parsed.errors = errors.str();
  return parsed;
}

TEST(Options, EachOptionInBothForms) {
  struct Case {
    std::vector<std::string> words;
    bool help, version, mute, headless;
    std::string record, replay;
  };
  // An empty record or replay means the option was not given. In the last row --record takes the
  // next word as its file name even though it looks like an option, so record is "--mute" and mute
  // stays false.
  const Case cases[] = {
      {{}, false, false, false, false, "", ""},
      {{"--help"}, true, false, false, false, "", ""},
      {{"-h"}, true, false, false, false, "", ""},
      {{"--version"}, false, true, false, false, "", ""},
      {{"--mute"}, false, false, true, false, "", ""},
      {{"--record", "a.replay"}, false, false, false, false, "a.replay", ""},
      {{"--record=a.replay"}, false, false, false, false, "a.replay", ""},
      {{"--mute", "--record", "b"}, false, false, true, false, "b", ""},
      {{"--replay", "r"}, false, false, false, false, "", "r"},
      {{"--replay=r", "--headless"}, false, false, false, true, "", "r"},
      {{"--headless", "--replay", "r", "--mute"}, false, false, true, true, "", "r"},
      {{"--rec", "x"}, false, false, false, false, "x", ""},  // a prefix that says which
      {{"--record", "--mute"}, false, false, false, false, "--mute", ""},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& word : c.words) name += word + " ";
    const Parsed parsed = parse(c.words);
    // An assertion rather than an expectation, because the next lines dereference the options. A
    // refused row therefore ends the test, and the rows after it are not tried.
    ASSERT_TRUE(parsed.options) << name << parsed.errors;
    EXPECT_EQ(parsed.errors, "") << name;
    const Options& o = *parsed.options;
    EXPECT_EQ(o.help, c.help) << name;
    EXPECT_EQ(o.version, c.version) << name;
    EXPECT_EQ(o.mute, c.mute) << name;
    EXPECT_EQ(o.headless, c.headless) << name;
    // An absent path is turned into "" to match the table, so this comparison cannot tell an
    // absent path from an empty one.
    EXPECT_EQ(o.record ? o.record->string() : "", c.record) << name;
    EXPECT_EQ(o.replay ? o.replay->string() : "", c.replay) << name;
  }
}

TEST(Options, MistakesAreRefusedWithOneLineThatSaysWhy) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  // An empty message marks a line that must be accepted. An unknown option is quoted with its
  // value, while an ambiguous prefix is quoted without it: "--bogus=x" but "--s". A prefix that
  // fits one option is reported under the full name, so "--mu=yes" complains about --mute. In
  // "-hx" the h is a known letter, so only "-x" is named. Control bytes appear as \x and two hex
  // digits, so a carriage return, byte 13, becomes \x0d and cannot break the one-line message.
  const Case cases[] = {
      {{"--record"}, "tarnwick: --record needs a file name\n"},
      {{"--mute", "--replay"}, "tarnwick: --replay needs a file name\n"},
      {{"--bogus"}, "tarnwick: unknown option \"--bogus\"; try --help\n"},
      {{"--bogus=x"}, "tarnwick: unknown option \"--bogus=x\"; try --help\n"},
      {{"-x"}, "tarnwick: unknown option \"-x\"; try --help\n"},
      {{"-hx"}, "tarnwick: unknown option \"-x\"; try --help\n"},
      {{"--\x1b]0;X\x07"}, "tarnwick: unknown option \"--\\x1b]0;X\\x07\"; try --help\n"},
      {{"--re", "f"},
       "tarnwick: option \"--re\" could be --record, --replay or --replay-link; try --help\n"},
      {{"--h"}, "tarnwick: option \"--h\" could be --headless or --help; try --help\n"},
      {{"--s=x"}, "tarnwick: option \"--s\" could be --scores or --screenshot; try --help\n"},
      {{"--"}, ""},  // the end of the options: nothing follows, nothing is wrong
      {{"--mute=yes"}, "tarnwick: --mute takes no value; try --help\n"},
      {{"--mu=yes"}, "tarnwick: --mute takes no value; try --help\n"},
      {{"play"}, "tarnwick: \"play\" is not an option; try --help\n"},
      {{"--mute", "extra"}, "tarnwick: \"extra\" is not an option; try --help\n"},
      {{"--mute", "a\rb\nc"}, "tarnwick: \"a\\x0db\\x0ac\" is not an option; try --help\n"},
      {{"--rec"}, "tarnwick: --record needs a file name\n"},
      {{"--scores="}, "tarnwick: --scores needs a file name, and \"\" names none\n"},
      {{"--scores", ""}, "tarnwick: --scores needs a file name, and \"\" names none\n"},
      {{"--window", "--terminal"}, "tarnwick: choose one of --terminal, --window and --headless\n"},
      {{"--terminal", "--font", "f"}, "tarnwick: --font goes with --window\n"},
      {{"--replay", "r", "--headless", "--screenshot", "s.png"},
       "tarnwick: --screenshot goes with --window\n"},
      {{"--record", "a", "--replay", "b"},
       "tarnwick: --record and --replay cannot be used together\n"},
      {{"--headless"}, "tarnwick: --headless goes with --replay\n"},
      {{"--scores"}, "tarnwick: --scores needs a file name\n"},
      {{"--scores", "a", "--user-scores"}, "tarnwick: choose one of --scores and --user-scores\n"},
      {{"--replay", "r", "--scores", "a"},
       "tarnwick: a replay plays against the scores it recorded; --scores does not go with "
       "--replay\n"},
      {{"--replay-link"}, "tarnwick: --replay-link needs a file name\n"},
      {{"--replay-link", "r", "--mute"}, "tarnwick: --replay-link goes alone\n"},
      {{"--replay", "a", "--replay-link", "r"}, "tarnwick: --replay-link goes alone\n"},
      {{"--replay-link", "r", "https://a.example/", "extra"},
       "tarnwick: \"extra\" is not an option; try --help\n"},
      {{"--user-scores", "--replay", "r"},
       "tarnwick: a replay plays against the scores it recorded; --user-scores does not go with "
       "--replay\n"},
  };
  for (const Case& c : cases) {
    const Parsed parsed = parse(c.words);
    // Options and message exclude each other: a refused line yields no options, and an accepted
    // one yields no text.
    EXPECT_EQ(bool(parsed.options), c.message.empty()) << c.message;
    EXPECT_EQ(parsed.errors, c.message);
  }
}

TEST(Options, TheScoreFileOptions) {
  // Both spellings must give the same path, with the folder part kept, and must not switch on
  // userScores.
  for (const auto& words : {std::vector<std::string>{"--scores", "x/y.sco"},
                            std::vector<std::string>{"--scores=x/y.sco"}}) {
    const Parsed parsed = parse(words);
    ASSERT_TRUE(parsed.options) << parsed.errors;
    EXPECT_EQ(parsed.options->scores, std::filesystem::path("x/y.sco"));
    EXPECT_FALSE(parsed.options->userScores);
  }
  const Parsed user = parse({"--user-scores", "--mute"});
  ASSERT_TRUE(user.options) << user.errors;
  EXPECT_TRUE(user.options->userScores);
  // --user-scores only sets its flag. The path stays unset here, and working it out is left to
  // scoreFilePath.
  EXPECT_FALSE(user.options->scores);
}

TEST(Options, TheFrontEndOptions) {
  // Walking the table itself means a new row is tested without a change here. Each option is
  // parsed alone, so a row whose option needs a companion, as --headless needs --replay, would
  // fail.
  for (const FrontEndRow& row : FrontEndRows) {
    const Parsed parsed = parse({std::string(row.option)});
    ASSERT_TRUE(parsed.options) << parsed.errors;
    EXPECT_EQ(parsed.options->frontEnd, row.name);
  }
  const Parsed none = parse({"--mute"});
  ASSERT_TRUE(none.options);
  // With no front end chosen the name stays empty, so a caller can tell "not chosen" from an
  // explicit choice.
  EXPECT_EQ(none.options->frontEnd, "");
}

TEST(Options, AReplayLinkTakesThePageAfterTheFile) {
  const Parsed alone = parse({"--replay-link", "run.replay"});
  ASSERT_TRUE(alone.options) << alone.errors;
  EXPECT_EQ(alone.options->replayLink, std::filesystem::path("run.replay"));
  EXPECT_FALSE(alone.options->linkPage);
  // The page address is a separate word without an option name of its own. It is accepted after
  // the "=" form too, where the file name is already part of the first word.
  const Parsed page = parse({"--replay-link=run.replay", "https://a.example/t/"});
  ASSERT_TRUE(page.options) << page.errors;
  EXPECT_EQ(page.options->replayLink, std::filesystem::path("run.replay"));
  EXPECT_EQ(page.options->linkPage, "https://a.example/t/");
}

TEST(Options, TheUsageNamesEveryOption) {
  // With no front ends passed in, the text must still name --window and --terminal.
  const FrontEnds frontEnds{std::span<const console::FrontEndEntry* const>{}};
  const std::string text(usage(frontEnds));
  // The operand is part of the search text where there is one. "--replay FILE" is thus not
  // satisfied by the "--replay-link FILE" entry.
  for (const char* option : {"--mute", "--record FILE", "--replay FILE", "--headless", "--help",
                             "--version", "--scores FILE", "--user-scores", "--window",
                             "--terminal", "--font FILE", "--replay-link FILE [PAGE-URL]"}) {
    EXPECT_NE(text.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace tarnwick::run
