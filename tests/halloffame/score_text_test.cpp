// Reading and writing the score file's text: what each kind of file reads as, what is
// written back, and that the written text reads back as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "halloffame/score_file.h"

namespace tarnwick::halloffame {
namespace {

// Stands for a line that could not be read as an entry. It keeps its place in the list, so the
// entries after a damaged line stay in their slots.
const ScoreEntry Empty{};

// Ten lines of empty slots, as the game writes them.
std::string emptyLines(int count) {
  std::string text;
  // Callers pass ten minus the number of lines they spell out, since the written text has ten
  // lines however short the file was.
  for (int i = 0; i < count; ++i) text += "\"          \",0\r\n";
  return text;
}

// The table a file shows: its entries in slots 1..10, no score of the player.
HallOfFame shownTable(const ParsedScores& parsed) {
  HallOfFame table;
  // Minus infinity is not above any finite score, so the player is not inserted even where a file
  // holds negative scores such as -100. It is a variable because fillHallOfFame takes the score by
  // reference.
  float never = -std::numeric_limits<float>::infinity();
  fillHallOfFame(table, parsed.entries, never, [] { return std::string(); });
  return table;
}

struct TextCase {
  const char* name;
  std::string text;
  std::vector<ScoreEntry> entries;  // what the file reads as
  // False when something in the text was damaged or dropped. Entries past the tenth, trailing
  // blank lines and anything after byte 26 still count as clean.
  bool clean;
  std::string written;  // the whole text written back
};

std::string twelveLines() {
  std::string text;
  // Counting down gives P12 with 1200 first and P1 with 100 last, so the text is already in table
  // order.
  for (int i = 12; i >= 1; --i)
    text += "\"P" + std::to_string(i) + "\"," + std::to_string(i * 100) + "\r\n";
  return text;
}

std::vector<ScoreEntry> topTenOfTwelve() {
  std::vector<ScoreEntry> entries;
  // Ten entries from P12 down to P3 with 300. P2 and P1 are the two that do not fit.
  for (int i = 12; i >= 3; --i) entries.push_back({"P" + std::to_string(i), i * 100.0f});
  return entries;
}

std::string writtenTopTen() {
  std::string text;
  for (int i = 12; i >= 3; --i)
    text += "\"P" + std::to_string(i) + "\"," + std::to_string(i * 100) + "\r\n";
  return text;
}

const std::vector<TextCase>& textCases() {
  // Built once, on the first call, and kept for the whole run, so the returned reference stays
  // valid. In the expected text a fraction has no leading zero, as in .5, and 12345678 is written
  // as 1.234568E+07, which reads back as 12345680.
  static const std::vector<TextCase> cases = {
      {"empty file", "", {}, true, emptyLines(10)},
      {"fewer than ten",
       "\"ANN\",5200\r\n\"BOB\",300\r\n",
       {{"ANN", 5200}, {"BOB", 300}},
       true,
       "\"ANN\",5200\r\n\"BOB\",300\r\n" + emptyLines(8)},
      {"more than ten: the rest are gone", twelveLines(), topTenOfTwelve(), true, writtenTopTen()},
      {"unquoted names, trailing spaces removed",
       "ANN,5200\r\n  BOB SMITH   ,300\r\n",
       {{"ANN", 5200}, {"BOB SMITH", 300}},
       true,
       "\"ANN\",5200\r\n\"BOB SMITH\",300\r\n" + emptyLines(8)},
      {"spaces around the fields; quoted spaces kept",
       "   \"  ANN  \"   ,   5200   \r\n",
       {{"  ANN  ", 5200}},
       true,
       "\"  ANN  \",5200\r\n" + emptyLines(9)},
      {"a quoted comma is part of the name",
       "\"SMITH, ANN\",5200\r\n",
       {{"SMITH, ANN", 5200}},
       true,
       "\"SMITH, ANN\",5200\r\n" + emptyLines(9)},
      {"byte 26 ends the file",
       "\"ANN\",5200\r\n\x1a\"BOB\",300\r\n",
       {{"ANN", 5200}},
       true,
       "\"ANN\",5200\r\n" + emptyLines(9)},
      {"byte 26 right after a score",
       "\"ANN\",5200\x1a",
       {{"ANN", 5200}},
       true,
       "\"ANN\",5200\r\n" + emptyLines(9)},
      {"LF-only lines",
       "\"ANN\",5200\n\"BOB\",300\n",
       {{"ANN", 5200}, {"BOB", 300}},
       true,
       "\"ANN\",5200\r\n\"BOB\",300\r\n" + emptyLines(8)},
      {"CR-only lines",
       "\"ANN\",5200\r\"BOB\",300\r",
       {{"ANN", 5200}, {"BOB", 300}},
       true,
       "\"ANN\",5200\r\n\"BOB\",300\r\n" + emptyLines(8)},
      {"last entry without a line end",
       "\"ANN\",5200\r\n\"BOB\",3",
       {{"ANN", 5200}, {"BOB", 3}},
       true,
       "\"ANN\",5200\r\n\"BOB\",3\r\n" + emptyLines(8)},
      {"trailing blank lines are no more data",
       "\"ANN\",5200\r\n\r\n  \r\n\n",
       {{"ANN", 5200}},
       true,
       "\"ANN\",5200\r\n" + emptyLines(9)},
      {"number forms",
       "\"A\",-100\r\n\"B\",+.5\r\n\"C\",5.\r\n\"D\",-0\r\n\"E\",2.5e3\r\n\"F\",1E+02\r\n",
       {{"A", -100}, {"B", 0.5f}, {"C", 5}, {"D", 0}, {"E", 2500}, {"F", 100}},
       true,
       "\"A\",-100\r\n\"B\",.5\r\n\"C\",5\r\n\"D\",0\r\n\"E\",2500\r\n\"F\",100\r\n" +
           emptyLines(4)},
      {"ten million and more in exponent form, read back rounded",
       "\"BIG\",12345678\r\n\"HUGE\",1.234568E+07\r\n",
       {{"BIG", 12345678}, {"HUGE", 12345680}},
       true,
       "\"BIG\",1.234568E+07\r\n\"HUGE\",1.234568E+07\r\n" + emptyLines(8)},
      {"control characters in a name are kept",
       std::string("\"A\x07\x0c\0B\",1\r\n", 11),
       {{std::string("A\x07\x0c\0B", 5), 1}},
       true,
       std::string("\"A\x07\x0c\0B\",1\r\n", 11) + emptyLines(9)},
      {"a quote inside an unquoted name becomes an apostrophe when written",
       "O\"BRIEN,700\r\n",
       {{"O\"BRIEN", 700}},
       true,
       "\"O'BRIEN\",700\r\n" + emptyLines(9)},
      // Damaged files: what reads whole is kept, the rest are empty slots.
      {"truncated inside the name",
       "\"ANN\",5200\r\n\"BO",
       {{"ANN", 5200}, Empty},
       false,
       "\"ANN\",5200\r\n" + emptyLines(9)},
      {"truncated after the name",
       "\"ANN\",5200\r\n\"BOB\"",
       {{"ANN", 5200}, Empty},
       false,
       "\"ANN\",5200\r\n" + emptyLines(9)},
      {"truncated after the comma",
       "\"ANN\",5200\r\n\"BOB\",",
       {{"ANN", 5200}, Empty},
       false,
       "\"ANN\",5200\r\n" + emptyLines(9)},
      {"a blank line between entries",
       "\"ANN\",5200\r\n\r\n\"BOB\",300\r\n",
       {{"ANN", 5200}, Empty, {"BOB", 300}},
       false,
       "\"ANN\",5200\r\n" + emptyLines(1) + "\"BOB\",300\r\n" + emptyLines(7)},
      {"garbage line",
       "hello world\r\n\"ANN\",5200\r\n",
       {Empty, {"ANN", 5200}},
       false,
       emptyLines(1) + "\"ANN\",5200\r\n" + emptyLines(8)},
      {"scores that are not numbers",
       "\"A\",lots\r\n\"B\",12abc\r\n\"C\",1e\r\n\"D\",nan\r\n\"E\",inf\r\n\"F\",1e60\r\n"
       "\"G\",-\r\n\"H\",.\r\n\"I\",0x10\r\n\"J\",7\r\n",
       {Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty, Empty, {"J", 7}},
       false,
       emptyLines(9) + "\"J\",7\r\n"},
      {"a quoted name without its closing quote",
       "\"ANN,5200\r\n\"BOB\",300\r\n",
       {Empty, {"BOB", 300}},
       false,
       emptyLines(1) + "\"BOB\",300\r\n" + emptyLines(8)},
      {"text after the score keeps the entry",
       "\"ANN\",5200 extra\r\n\"BOB\",300,9\r\n",
       {{"ANN", 5200}, {"BOB", 300}},
       false,
       "\"ANN\",5200\r\n\"BOB\",300\r\n" + emptyLines(8)},
      {"a name over 255 characters is cut",
       "\"" + std::string(300, 'N') + "\",9\r\n",
       {{std::string(NameLimit, 'N'), 9}},
       false,
       "\"" + std::string(NameLimit, 'N') + "\",9\r\n" + emptyLines(9)},
  };
  return cases;
}

TEST(ScoreText, EachFileReadsWritesAndReadsBack) {
  for (const TextCase& c : textCases()) {
    SCOPED_TRACE(c.name);
    const ParsedScores first = parseScoreText(c.text);
    EXPECT_EQ(first.entries, c.entries);
    EXPECT_EQ(first.clean, c.clean);

    // The parsed entries pass through the same filling loop as in the game, which is where a short
    // file gains its empty slots.
    const HallOfFame table = shownTable(first);
    const std::string written = formatScoreText(table);
    EXPECT_EQ(written, c.written);

    // What was written reads back cleanly as the same ten slots, and writes the same.
    const ParsedScores second = parseScoreText(written);
    // Holds for the damaged cases too: the first writing turns an unreadable line into a proper
    // empty slot, so the damage does not carry over.
    EXPECT_TRUE(second.clean);
    // The first parse may give fewer entries, one for a file with just ANN, but the written text
    // has ten lines and so gives ten. The assert also guards the indexing below.
    ASSERT_EQ(second.entries.size(), static_cast<std::size_t>(TableSize));
    for (int i = 1; i <= TableSize; ++i) {
      // Names are compared in their storable form because writing may alter them: O"BRIEN in the
      // table comes back as O'BRIEN. Scores are left to the text comparison below, since large
      // ones are rounded when written.
      EXPECT_EQ(second.entries[i - 1].name, storableName(table[i].name)) << "slot " << i;
    }
    // Rounding and replacing happen once at most: writing what was read back must give the same
    // bytes, or scores would drift with each save.
    EXPECT_EQ(formatScoreText(shownTable(second)), written);
  }
}

// A deterministic stream of bytes, weighted towards the ones the reader cares about.
std::string noise(std::size_t size, std::uint32_t seed) {
  // The quote is listed twice to come up more often. The literal is split after \x1a so that the
  // digits that follow are not taken into the hex escape.
  static constexpr char Alphabet[] =
      "\"\", \r\n\x1a"
      "0123456789.-+Ee ABC\x07\x0c";
  std::string bytes(size, ' ');
  for (char& b : bytes) {
    // Unsigned arithmetic wraps at 32 bits, so a seed gives the same bytes on every platform and a
    // failure can be repeated.
    seed = seed * 1664525u + 1013904223u;
    const std::uint32_t pick = seed >> 24;
    // pick is the top byte, 0 to 255, so 200 of 256 values, about 78 percent, choose from the
    // alphabet. The rest take the next lower byte of the seed, which may be any value. Subtracting
    // 1 from the size leaves out the literal's terminating zero.
    b = pick < 200 ? Alphabet[pick % (sizeof Alphabet - 1)] : static_cast<char>(seed >> 16);
  }
  return bytes;
}

TEST(ScoreText, AMegabyteReadsAsAtMostTenEntries) {
  const std::size_t Megabyte = 1 << 20;
  std::string repeated;
  while (repeated.size() < Megabyte) repeated += "\"ANN\",5200\r\n";
  // Besides valid lines and noise, one input is nothing but quotes, and one is blank up to a
  // single X at the very end, so the reader cannot tell early that no data follows.
  const std::string inputs[] = {repeated, noise(Megabyte, 1), noise(Megabyte, 2),
                                std::string(Megabyte, '"'), std::string(Megabyte, ' ') + "X"};
  for (const std::string& input : inputs) {
    const ParsedScores parsed = parseScoreText(input);
    // The repeated input holds over 87,000 valid lines of 12 bytes each, so the limit has to come
    // from the reader and not from the text running out.
    EXPECT_LE(parsed.entries.size(), static_cast<std::size_t>(TableSize));
    const std::string written = formatScoreText(shownTable(parsed));
    // Noise can leave quotes, control characters and other odd bytes in the names. Whatever was
    // read, the writer has to produce text that reads back clean.
    EXPECT_TRUE(parseScoreText(written).clean);
  }
  EXPECT_EQ(parseScoreText(repeated).entries, std::vector<ScoreEntry>(TableSize, {"ANN", 5200}));
}

}  // namespace
}  // namespace tarnwick::halloffame
