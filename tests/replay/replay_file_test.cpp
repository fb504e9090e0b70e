// The replay file: what the recorder writes, what the player reads back, and what it refuses.
#include "replay/replay_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarnwick::replay {
namespace {

using namespace console;

using testing::readBytes;
using testing::TempDir;

// One input of either kind, for tables of recorded runs.
struct Input {
  // The tag says which field counts: key for KeyPoll, timer for Timer, count for Queue. The others
  // keep their defaults and are not read, neither by recordAll nor by the loop that compares what
  // comes back.
  enum Kind { KeyPoll, Timer, Queue } kind;
  // An empty key stands for a poll that found no key waiting. Such polls end up in the file as a
  // counted idle line, not as a key line.
  Key key;
  double timer = 0;
  int count = 0;
};
// These builders fill Input as an aggregate, in the order kind, key, timer, count. A queue count
// therefore has to pass an empty key and a zero timer to reach the last field, and a new field put
// between them would shift the values.
Input keyPoll(Key key) { return {Input::KeyPoll, std::move(key)}; }
Input timer(double seconds) { return {Input::Timer, {}, seconds}; }
Input queue(int count) { return {Input::Queue, {}, 0, count}; }

// Feeds the inputs in order and does not call finish(), so empty polls at the end of the list may
// still be held by the recorder when this returns.
void recordAll(ReplayRecorder& recorder, const std::vector<Input>& inputs) {
  for (const Input& input : inputs) {
    switch (input.kind) {
      case Input::KeyPoll: recorder.recordKey(input.key); break;
      case Input::Timer: recorder.recordTimer(input.timer); break;
      case Input::Queue: recorder.recordQueueCount(input.count); break;
    }
  }
}

// GoogleTest builds a new fixture object for each test, so a recording made in one test is not
// found by the next.
class ReplayFile : public ::testing::Test {
 protected:
  std::filesystem::path file(const std::string& name = "run.replay") const {
    return folder_ / name;
  }
  // Calling this again in the same test replaces the first recording, which works because the
  // recorder accepts an existing replay as its target.
  std::string write(const std::vector<Input>& inputs,
                    const std::optional<std::string>& scores = std::nullopt) {
    {
      // The inner block destroys the recorder before the bytes are read, so the result is a closed
      // recording and not one still being written.
      ReplayRecorder recorder(file(), scores);
      recordAll(recorder, inputs);
    }
    return readBytes(file());
  }
  TempDir folder_;
};

// An idle run is written when the next input of another kind arrives: the two polls before "s"
// give idle 2, and the closing timer pushes out idle 3. A quote is written as \x22 so that it
// cannot be taken for the end of the quoted text. The name after # is for people; the player drops
// it.
TEST_F(ReplayFile, WritesOneReadableLineAnInputWithEmptyPollsCompressed) {
  const std::string text =
      write({timer(43200.25), keyPoll(""), keyPoll(""), keyPoll("s"), keyPoll(""),
             keyPoll(extendedKey(scan::Down)), keyPoll(plainKey(EscapeChar)),
             keyPoll(extendedKey(200)), keyPoll("\""), keyPoll(plainKey(0xe9)), queue(5),
             keyPoll(""), keyPoll(""), keyPoll(""), timer(0)});
  EXPECT_EQ(text,
            "tarnwick-replay 3\n"
            "scores none\n"
            "timer 43200.25\n"
            "idle 2\n"
            "key \"s\"\n"
            "idle 1\n"
            "key ext 80  # down\n"
            "key esc\n"
            "key ext 200\n"
            "key \"\\x22\"\n"
            "key \"\\xe9\"\n"
            "queue 5\n"
            "idle 3\n"
            "timer 0.00\n");
}

// A session goes on the line after the format line and comes back; a run of version 2 or
// one without a session plays without one; the recorder refuses a token the reader would.
TEST_F(ReplayFile, TheSessionComesBackAndAnOlderRunHasNone) {
  // Holds digits, letters of both cases, a hyphen and an underscore, so a reader or recorder that
  // takes a smaller set of characters fails here.
  const std::string token = "0123456789abcdefABCDEF-_9876543";
  {
    ReplayRecorder recorder(file(), std::string("\"ACE\",10\r\n"), token);
    recorder.recordTimer(43200.25);
  }
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. How
  // the score bytes are quoted after it is left to the comparison through the player.
  EXPECT_EQ(readBytes(file()).rfind("tarnwick-replay 3\nsession " + token + "\nscores ", 0), 0u);
  ReplayPlayer player(file());
  EXPECT_EQ(player.session(), token);
  EXPECT_EQ(player.formatVersion(), 3);
  EXPECT_EQ(player.scoreFileBytes(), "\"ACE\",10\r\n");
  EXPECT_EQ(player.nextTimer(), 43200.25);

  for (const char* text : {"tarnwick-replay 2\nscores none\ntimer 1.00\n",
                           "tarnwick-replay 3\nscores none\ntimer 1.00\n"}) {
    ReplayPlayer older = ReplayPlayer::fromText(text);
    EXPECT_EQ(older.session(), std::nullopt) << text;
    EXPECT_EQ(older.nextTimer(), 1.0) << text;
  }
  // One token is too short; the other two are long enough but hold a character outside the set, an
  // exclamation mark and a space. A space would also split the session line.
  for (const char* bad : {"short", "0123456789abcdef!", "0123456789abcdef 01"}) {
    EXPECT_THROW(ReplayRecorder(file("bad.replay"), std::nullopt, std::string(bad)),
                 std::runtime_error)
        << bad;
    // The token has to be checked before the file is created; otherwise the throw would leave an
    // unfinished recording behind.
    EXPECT_FALSE(std::filesystem::exists(file("bad.replay"))) << bad;
  }
}

TEST_F(ReplayFile, EveryInputComesBackExactlyAndInOrder) {
  std::vector<Input> inputs;
  // Goes through all 256 codes in both forms, so bytes such as NUL, CR, LF, the quote and the
  // backslash must survive a format made of text lines.
  for (int code = 0; code < 256; ++code) {
    inputs.push_back(keyPoll(plainKey(static_cast<std::uint8_t>(code))));
    inputs.push_back(keyPoll(extendedKey(static_cast<std::uint8_t>(code))));
  }
  // One key string with a backslash, a hash, a quote and a space, the characters that mean
  // something to the line's own syntax.
  inputs.push_back(keyPoll("ab\\#\" c"));
  // The values are compared for exact equality later. Two decimals are enough for 43200.25, but a
  // third would come back as 0.33, so the recorder must write more digits where two do not give
  // the same double.
  for (double t : {0.0, 0.01, 0.1, 43200.25, 86399.99, 12345.67, 1.0 / 3.0})
    inputs.push_back(timer(t));
  // The player has to hand these back one poll at a time although the file holds them as a count.
  // The queue inputs after them make the recorder write the run out.
  for (int i = 0; i < 1000; ++i) inputs.push_back(keyPoll(""));
  for (int count : {0, 1, 37, 38}) inputs.push_back(queue(count));
  write(inputs);

  ReplayPlayer player(file());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const Input& input = inputs[i];
    switch (input.kind) {
      case Input::KeyPoll: ASSERT_EQ(player.nextKey(), input.key) << "input " << i; break;
      case Input::Timer: ASSERT_EQ(player.nextTimer(), input.timer) << "input " << i; break;
      case Input::Queue: ASSERT_EQ(player.nextQueueCount(), input.count) << "input " << i; break;
    }
  }
  // Past the last input the player throws ReplayEnded and not ReplayMismatch, whichever kind is
  // asked for, so a caller can tell a finished run from one that is out of step.
  EXPECT_TRUE(player.atEnd());
  EXPECT_THROW(player.nextKey(), ReplayEnded);
  EXPECT_THROW(player.nextTimer(), ReplayEnded);
}

TEST_F(ReplayFile, TheScoreSnapshotKeepsEveryByte) {
  std::string bytes;
  for (int code = 0; code < 256; ++code) bytes += static_cast<char>(code);
  bytes += "\"A\",100\r\n";
  // A score file that is absent and one that is empty are different states: the first is written
  // as "scores none" and must come back as nullopt, the second as an empty string.
  const struct {
    const char* name;
    std::optional<std::string> scores;
  } cases[] = {{"no file", std::nullopt}, {"an empty file", std::string()}, {"every byte", bytes}};
  for (const auto& c : cases) {
    write({}, c.scores);
    EXPECT_EQ(ReplayPlayer(file()).scoreFileBytes(), c.scores) << c.name;
  }
}

TEST_F(ReplayFile, AKilledRunKeepsAllButItsLastEmptyPolls) {
  // The recorder stays alive and finish() is not called, so whatever the file shows was already
  // written out while recording. Moving this into an inner block would defeat the test.
  ReplayRecorder recorder(file(), std::nullopt);
  recordAll(recorder, {timer(1.5), keyPoll("s"), queue(2), keyPoll(""), keyPoll("")});
  // Still recording: what a killed run leaves on disk.
  EXPECT_EQ(readBytes(file()), "tarnwick-replay 3\nscores none\ntimer 1.50\nkey \"s\"\nqueue 2\n");
  ReplayPlayer player(file());
  EXPECT_EQ(player.nextTimer(), 1.5);
  EXPECT_EQ(player.nextKey(), "s");
  EXPECT_EQ(player.nextQueueCount(), 2);
  // The two empty polls were still just a count in the recorder. The player therefore ends here;
  // it does not answer with an empty key.
  EXPECT_THROW(player.nextKey(), ReplayEnded);
}

// The message the player refuses `text` with, or "" when it reads it.
std::string refusalOf(const std::string& text) {
  // The result is thrown away, so a fault has to be found while the text is read and not at a
  // later request for an input. Another type of exception is not caught and fails the test that
  // called this.
  try {
    ReplayPlayer::fromText(text, "run");
    return "";
  } catch (const ReplayFormatError& error) {
    return error.what();
  }
}

TEST(ReplayPlayerText, CommentsBlankLinesAndLineEndsAreAllowed) {
  // Mixes CR LF with LF and indents the idle line. A hash inside quotes is data while one after
  // them starts a comment, so the scores come back as "#x". The line "idle 2" answers two polls
  // with an empty key.
  ReplayPlayer player = ReplayPlayer::fromText(
      "tarnwick-replay 2\r\n# a run\r\n\r\nscores \"#x\"  # the table\nkey \"#\"  # a hash\n  idle "
      "2\nkey enter\n"
      "key backspace\nkey ext 72\ntimer 12.5\n");
  EXPECT_EQ(player.scoreFileBytes(), "#x");
  EXPECT_EQ(player.nextKey(), "#");
  EXPECT_EQ(player.nextKey(), "");
  EXPECT_EQ(player.nextKey(), "");
  EXPECT_EQ(player.nextKey(), plainKey(EnterChar));
  EXPECT_EQ(player.nextKey(), plainKey(BackspaceChar));
  EXPECT_EQ(player.nextKey(), extendedKey(scan::Up));
  EXPECT_EQ(player.nextTimer(), 12.5);
  EXPECT_TRUE(player.atEnd());
}

TEST(ReplayPlayerText, AskingForAnotherKindNamesTheLineAndBothSides) {
  // The two header lines put the body's first line at 3. An idle run is reported with what is left
  // of it: after one poll of "idle 3" the message says idle 2.
  const struct {
    const char* name;
    const char* body;
    int skipKeys;  // polls answered before the one that goes wrong
    const char* asked;
    std::string message;
  } cases[] = {
      {"a timer asked, a key held", "key ext 80\n", 0, "timer",
       "line 3 holds key ext 80 (down), but the program asked for the timer"},
      {"a key asked, a timer held", "idle 2\ntimer 5.00\n", 2, "key",
       "line 4 holds timer 5.00, but the program asked for a key poll"},
      {"a queue asked, an idle run held", "idle 3\n", 1, "queue",
       "line 3 holds idle 2, but the program asked for the sound queue's count"},
      {"a key asked, a queue held", "queue 7\n", 0, "key",
       "line 3 holds queue 7, but the program asked for a key poll"},
  };
  for (const auto& c : cases) {
    ReplayPlayer player =
        ReplayPlayer::fromText(std::string("tarnwick-replay 2\nscores none\n") + c.body);
    for (int i = 0; i < c.skipKeys; ++i) player.nextKey();
    try {
      const std::string asked = c.asked;
      if (asked == "timer") player.nextTimer();
      if (asked == "key") player.nextKey();
      if (asked == "queue") player.nextQueueCount();
      // Reached only when the request was answered, since a mismatch leaves the try block before
      // this.
      ADD_FAILURE() << c.name << ": no mismatch";
    } catch (const ReplayMismatch& mismatch) {
      EXPECT_EQ(mismatch.what(), c.message) << c.name;
    }
  }
}

TEST(ReplayPlayerText, RefusesWhatIsNotAReplayOfThisVersion) {
  // Several rows stand just outside a limit: 256 is one past the largest scan code, and 86400.00
  // is 24 * 60 * 60, the first value after a day's last. An idle count starts at 1. An empty key
  // is refused because an empty poll is written as idle. In version 2 a session line is merely
  // something standing where the scores belong, hence that message.
  const struct {
    const char* name;
    const char* text;
    // The whole message is compared. It starts with "run", the name refusalOf gives the text, and
    // quotes from the file appear in it as \x22.
    const char* message;
  } cases[] = {
      {"empty", "", "run is empty, not a Tarnwick replay"},
      {"another file", "\"ACE\",100\r\n", "run is not a Tarnwick replay"},
      {"a longer magic word", "tarnwick-replayer 1\nscores none\n", "run is not a Tarnwick replay"},
      {"no version", "tarnwick-replay\nscores none\n",
       "run is not a Tarnwick replay (no format version)"},
      {"a newer version", "tarnwick-replay 4\nscores none\n",
       "run is a replay of format version 4; this Tarnwick plays versions 2 to 3"},
      {"version 1, whose hall of fame read keys typed ahead", "tarnwick-replay 1\nscores none\n",
       "run is a replay of format version 1; this Tarnwick plays versions 2 to 3, whose "
       "hall of fame drops the keys typed before its prompts, so the run would not play the same: "
       "record it "
       "again"},
      {"no scores line", "tarnwick-replay 2\n", "run has no scores line"},
      {"a session in version 2", "tarnwick-replay 2\nsession 0123456789abcdef\nscores none\n",
       "run line 2: the score file's snapshot (scores) must come first"},
      {"a session too short", "tarnwick-replay 3\nsession 0123abc\nscores none\n",
       "run line 2: cannot read the session \"0123abc\""},
      {"a session with markup",
       "tarnwick-replay 3\nsession <script>alert(1)</script>\nscores none\n",
       "run line 2: cannot read the session \"<script>alert(1)</script>\""},
      {"two sessions",
       "tarnwick-replay 3\nsession 0123456789abcdef\nsession 0123456789abcdef\nscores none\n",
       "run line 3: a second session line"},
      {"a session after the scores", "tarnwick-replay 3\nscores none\nsession 0123456789abcdef\n",
       "run line 3: unknown item \"session\""},
      {"an input before the scores", "tarnwick-replay 2\nkey \"s\"\n",
       "run line 2: the score file's snapshot (scores) must come first"},
      {"bad scores", "tarnwick-replay 2\nscores 12\n", "run line 2: cannot read the scores"},
      {"an unknown item", "tarnwick-replay 2\nscores none\nmouse 1 2\n",
       "run line 3: unknown item \"mouse\""},
      {"an empty key", "tarnwick-replay 2\nscores none\nkey \"\"\n",
       "run line 3: cannot read the key \"\\x22\\x22\""},
      {"a bad escape", "tarnwick-replay 2\nscores none\nkey \"\\q\"\n",
       "run line 3: cannot read the key \"\\x22\\x5cq\\x22\""},
      {"a scan code too large", "tarnwick-replay 2\nscores none\nkey ext 256\n",
       "run line 3: cannot read the key \"ext 256\""},
      {"no idle count", "tarnwick-replay 2\nscores none\nidle 0\n",
       "run line 3: cannot read the idle count \"0\""},
      {"a negative queue", "tarnwick-replay 2\nscores none\nqueue -1\n",
       "run line 3: cannot read the queue count \"-1\""},
      {"a timer past midnight", "tarnwick-replay 2\nscores none\ntimer 86400.00\n",
       "run line 3: cannot read the timer value \"86400.00\""},
      {"a timer that is no number", "tarnwick-replay 2\nscores none\ntimer nan\n",
       "run line 3: cannot read the timer value \"nan\""},
  };
  for (const auto& c : cases) EXPECT_EQ(refusalOf(c.text), c.message) << c.name;
}

// Bytes from the file in a message are quoted: nothing a terminal acts on reaches it.
TEST(ReplayMessages, QuoteTheFilesBytesPrintableAndCut) {
  // The cut is measured in the original bytes, not in the escaped text, so an ESC counts as one
  // although it prints as four characters. Exactly QuotedBytesShown bytes get no dots and no
  // length.
  const struct {
    const char* name;
    std::string bytes;
    std::string quoted;
  } cases[] = {
      {"plain text", "mouse", "\"mouse\""},
      {"empty", "", "\"\""},
      {"quotes and backslashes", "a\"b\\c", "\"a\\x22b\\x5cc\""},
      {"controls and high bytes", "\x1b]0;T\x07\x7f\xe9\x9b", "\"\\x1b]0;T\\x07\\x7f\\xe9\\x9b\""},
      {"exactly the most shown", std::string(QuotedBytesShown, 'a'),
       "\"" + std::string(QuotedBytesShown, 'a') + "\""},
      {"longer: cut, with its length", std::string(1000, '\x1b'),
       "\"" +
           [] {
             // Builds the escapes for the bytes that are shown. The 1000 in the expected text is
             // the full length before the cut.
             std::string escaped;
             for (std::size_t i = 0; i < QuotedBytesShown; ++i) escaped += "\\x1b";
             return escaped;
           }() +
           "\"... (1000 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteForMessage(c.bytes), c.quoted) << c.name;
}

// Every message that shows a line's bytes, fed bytes that would act on a terminal: only
// printable ASCII comes out, and a long line is cut.
TEST(ReplayMessages, ARefusedLineNeverCarriesTerminalControls) {
  // ESC ] 0 sets a terminal's title and ESC ] 52 its clipboard, with BEL closing each. Printed
  // raw, a message with these would act on the terminal that shows it.
  const std::string osc = "\x1b]0;PWNED\x07\x1b]52;c;SGVsbG8=\x07";
  const std::string flood(100000, '\x1b');
  // Two of the lines are split into two literals because a hex escape takes in all the hex digits
  // that follow: without the split, the 2 after \x9b and the c after \x1b would become part of the
  // number.
  const struct {
    const char* name;
    std::string line;
    // Empty means the text is not compared; the length and the printable range are still checked.
    std::string message;
  } cases[] = {
      {"a key", "key " + osc, "cannot read the key \"\\x1b]0;PWNED\\x07\\x1b]52;c;SGVsbG8=\\x07\""},
      {"an item", osc, "unknown item \"\\x1b]0;PWNED\\x07\\x1b]52;c;SGVsbG8=\\x07\""},
      {"an idle count", "idle 1" + osc,
       "cannot read the idle count \"1\\x1b]0;PWNED\\x07\\x1b]52;c;SGVsbG8=\\x07\""},
      {"a timer value",
       "timer \x9b"
       "2J",
       "cannot read the timer value \"\\x9b2J\""},
      {"a queue count",
       "queue \x1b"
       "c",
       "cannot read the queue count \"\\x1bc\""},
      {"a flood", "key " + flood, ""},
  };
  for (const auto& c : cases) {
    try {
      ReplayPlayer::fromText("tarnwick-replay 2\nscores none\n" + c.line + "\n", "run");
      ADD_FAILURE() << c.name << ": read without complaint";
    } catch (const ReplayFormatError& error) {
      const std::string message = error.what();
      if (!c.message.empty()) {
        EXPECT_EQ(message, "run line 3: " + c.message) << c.name;
      }
      // A fixed bound, so the message for 100000 bytes of ESC may be no longer than one for a
      // short line.
      EXPECT_LE(message.size(), 250u) << c.name;
      for (char byte : message) {
        // Holds for either sign of char: a byte from 0x80 up is negative where char is signed and
        // fails the first comparison, and fails the second where it is not.
        ASSERT_TRUE(byte >= 0x20 && byte <= 0x7e) << c.name << ": " << message;
      }
    }
  }
}

TEST(ReplayMessages, AnOutOfStepLongKeyIsQuotedAndCut) {
  // The escape is doubled here, so the file holds the text \x1b and the reader turns it into one
  // byte. The key is then 5000 + 4 = 5004 bytes, the length the message gives, though it takes
  // 5007 characters in the file.
  ReplayPlayer player = ReplayPlayer::fromText("tarnwick-replay 2\nscores none\nkey \"" +
                                               std::string(5000, 'A') + "\\x1b[2J\"\n");
  try {
    player.nextTimer();
    ADD_FAILURE() << "no mismatch";
  } catch (const ReplayMismatch& mismatch) {
    EXPECT_EQ(std::string(mismatch.what()),
              "line 3 holds key \"" + std::string(QuotedBytesShown, 'A') +
                  "\"... (5004 bytes), but the program asked for the timer");
  }
}

// A backslash that ends a line inside quotes: the comment stripper once read a byte past it.
TEST(ReplayPlayerText, ABackslashEndingALineIsRefusedWithinTheLine) {
  // In the first and last rows the backslash is the very last byte of the text, so an escape has
  // nothing after it to read. In the middle row a key line follows, which must not be taken as the
  // rest of the escape.
  const struct {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"in the scores", "tarnwick-replay 2\nscores \"\\", "run line 2: cannot read the scores"},
      {"in the scores, a line follows", "tarnwick-replay 2\nscores \"\\\nkey \"s\"\n",
       "run line 2: cannot read the scores"},
      {"in a key", "tarnwick-replay 2\nscores none\nkey \"\\",
       "run line 3: cannot read the key \"\\x22\\x5c\""},
  };
  for (const auto& c : cases) EXPECT_EQ(refusalOf(c.text), c.message) << c.name;
}

// The snapshot stands for a score file the game would read: 64 KiB at most.
TEST(ReplayPlayerText, AScoreSnapshotOver64KiBIsRefused) {
  // The limit applies to the decoded bytes, since the quoted form is longer than they are. As the
  // largest snapshot must still be read, its quoted line also has to fit within LongestLine;
  // change the two limits together.
  auto withScores = [](std::size_t bytes) {
    return "tarnwick-replay 2\nscores " + quoteReplayBytes(std::string(bytes, '\x01')) + "\n";
  };
  EXPECT_EQ(ReplayPlayer::fromText(withScores(LargestScoreSnapshot)).scoreFileBytes()->size(),
            LargestScoreSnapshot);
  try {
    ReplayPlayer::fromText(withScores(LargestScoreSnapshot + 1), "run");
    ADD_FAILURE() << "a snapshot over 64 KiB was read";
  } catch (const ReplayFormatError& error) {
    EXPECT_EQ(std::string(error.what()),
              "run line 2: the score file in the replay is larger than 64 KiB");
  }
}

// A line is never held whole past LongestLine, whatever the file; its line end does not
// count, so a file with CR LF takes the same lines as one with LF, read whole or from disk.
TEST(ReplayPlayerText, ALineLongerThanAnyReplayWritesIsRefused) {
  // The two bytes of "# " and LongestLine - 2 letters make exactly LongestLine. A comment has no
  // content to be refused, so length alone decides.
  const std::string longest = "# " + std::string(LongestLine - 2, 'x');
  const std::string tooLong =
      "run line 3: the line is longer than " + std::to_string(LongestLine) + " bytes";
  struct LineCase {
    const char* name;
    std::string line;
    const char* lineEnd;
    bool taken;
  };
  // At most one CR directly before the LF belongs to the line end. In the last row the first CR is
  // therefore part of the line and takes it one byte over.
  const std::vector<LineCase> cases = {
      {"the longest, LF", longest, "\n", true},
      {"the longest, CR LF", longest, "\r\n", true},
      {"the longest, CR at the end of the file", longest, "\r", true},
      {"one byte over, LF", longest + "x", "\n", false},
      {"one byte over, CR LF", longest + "x", "\r\n", false},
      {"one byte over at the end of the file", longest + "x", "", false},
      {"the longest and a CR inside, CR LF", longest + "\r", "\r\n", false},
  };
  TempDir folder;
  for (const LineCase& c : cases) {
    // The key line is added only after a line end with LF. Without one its text would run on from
    // the tested line and change its length.
    const std::string text = std::string("tarnwick-replay 2\r\nscores none\r\n") + c.line +
                             c.lineEnd +
                             (std::string_view(c.lineEnd).ends_with("\n") ? "key \"s\"\n" : "");
    const std::filesystem::path file = folder / "run";
    // Binary mode keeps CR and LF as given. The stream is a temporary, so it is flushed and closed
    // at the end of this statement, before the player opens the file.
    std::ofstream(file, std::ios::binary) << text;
    for (const bool fromDisk : {false, true}) {
      const std::string how = std::string(c.name) + (fromDisk ? " (file)" : " (text)");
      try {
        ReplayPlayer player = fromDisk ? ReplayPlayer(file) : ReplayPlayer::fromText(text, "run");
        EXPECT_TRUE(c.taken) << how << ": a line over the limit was read";
        if (std::string_view(c.lineEnd).ends_with("\n")) {
          // Getting this key shows that the reader found the end of the long line and went on at
          // the right byte.
          EXPECT_EQ(player.nextKey(), "s") << how;
        }
      } catch (const ReplayFormatError& error) {
        EXPECT_FALSE(c.taken) << how << ": " << error.what();
        const std::string what = error.what();
        // Read from disk, the message begins with the file's name instead of "run", so the three
        // letters are cut off and only the rest is compared.
        EXPECT_TRUE(what.ends_with(tooLong.substr(3))) << how << ": " << what;
      }
    }
  }
}

TEST(ReplayPlayerFile, AMissingFileSaysSo) {
  try {
    ReplayPlayer player("/nonexistent/tarnwick/run.replay");
    ADD_FAILURE() << "opened a missing file";
  } catch (const ReplayFormatError&) {
    ADD_FAILURE() << "a missing file is not a format fault";
  } catch (const std::runtime_error& error) {
    // Looks only for the start of the message; the system's reason after it is left open.
    EXPECT_NE(std::string(error.what())
                  .find("cannot read the replay \"/nonexistent/tarnwick/run.replay\""),
              std::string::npos)
        << error.what();
  }
}

TEST(ReplayRecorderFile, AnUnwritablePathSaysSo) {
  // The folder does not exist, so this also requires that the recorder does not create missing
  // parent folders.
  EXPECT_THROW(ReplayRecorder("/nonexistent/tarnwick/run.replay", std::nullopt),
               std::runtime_error);
}

TEST(ReplayPlayerFile, AFolderSaysSo) {
  TempDir folder;
  try {
    // On POSIX systems a folder can be opened for reading and the error comes with the first read,
    // so checking the open alone would not find it.
    ReplayPlayer player(folder.path());
    ADD_FAILURE() << "read a folder";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot read the replay " + console::quoteName(folder.path()) + ": Is a directory");
  }
}

// A recording replaces nothing but an older recording: not the score file (the hall of
// fame), not a file of any other kind, not through a link.
TEST(ReplayRecorderFile, NeverWritesOverWhatIsNotAReplay) {
  TempDir folder;
  const std::filesystem::path target = folder / "target";
  // The format line's first word decides, not the version: recordings of version 1 and 7 are
  // replaced although the player refuses to play them. A link is judged by the file it leads to.
  // Opening a FIFO can block until its other end is opened, so its type has to be known before an
  // ordinary open.
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* why;  // nullptr: recorded over
  } cases[] = {
      {"the score file", [](const auto& p) { testing::writeBytes(p, "\"ANN\",5200\r\n"); },
       "it is not a replay"},
      {"an empty file", [](const auto& p) { testing::writeBytes(p, ""); }, "it is not a replay"},
      {"a longer magic word",
       [](const auto& p) { testing::writeBytes(p, "tarnwick-replayer 1\n"); },
       "it is not a replay"},
      {"a folder", [](const auto& p) { std::filesystem::create_directory(p); },
       "it is not a regular file"},
      {"a FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "it is not a regular file"},
      {"a link to the score file",
       [&](const auto& p) {
         testing::writeBytes(target, "\"ANN\",5200\r\n");
         std::filesystem::create_symlink(target, p);
       },
       "it is not a replay"},
      {"an older recording",
       [](const auto& p) { testing::writeBytes(p, "tarnwick-replay 1\nscores none\nkey \"s\"\n"); },
       nullptr},
      {"a recording of another version",
       [](const auto& p) { testing::writeBytes(p, "tarnwick-replay 7\r\n"); }, nullptr},
      {"a recording cut after its format line",
       [](const auto& p) { testing::writeBytes(p, "tarnwick-replay 1"); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = folder / "run.replay";
    // The cases share one path. Removing a link leaves the file it points to, so the target needs
    // its own removal.
    std::filesystem::remove_all(file);
    std::filesystem::remove_all(target);
    c.make(file);
    // Only a regular file is read: a folder has no bytes, and reading the FIFO would wait for a
    // writer.
    const std::string before = std::filesystem::is_regular_file(file) ? readBytes(file) : "";
    try {
      ReplayRecorder recorder(file, std::nullopt);
      // Getting past the constructor is right only for the rows without a reason.
      EXPECT_EQ(c.why, nullptr) << "recorded over it";
      recorder.recordKey("s");
      EXPECT_TRUE(recorder.finish());
      // Comparing the whole file shows that the old recording was replaced, not added to.
      EXPECT_EQ(readBytes(file), "tarnwick-replay 3\nscores none\nkey \"s\"\n");
    } catch (const std::runtime_error& error) {
      ASSERT_NE(c.why, nullptr) << error.what();
      EXPECT_EQ(std::string(error.what()),
                "will not record over " + console::quoteName(file) + ": " + c.why);
      // is_regular_file follows links, so in the link case this reads the score file through the
      // link and checks that it was left as it was.
      if (std::filesystem::is_regular_file(file)) {
        EXPECT_EQ(readBytes(file), before);
      }
    }
  }
}

}  // namespace
}  // namespace tarnwick::replay
