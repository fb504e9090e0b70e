// The link form of a replay: base64url both ways and what it refuses, raw DEFLATE through
// zlib with its cap on what a stream inflates to, and the address a link is made of.
#include "replay/replay_link.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "console/quoted_text.h"
#include "replay/replay_deflate.h"
#include "replay/replay_file.h"
#include "support/temp_dir.h"

namespace tarnwick::replay {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;

const std::filesystem::path Goldens =
    std::filesystem::path(TARNWICK_SOURCE_DIR) / "tests" / "replays";

// The message `call` throws as a ReplayFormatError, or "" when it throws none.
template <typename Call>
std::string refusal(Call call) {
  try {
    call();
  } catch (const ReplayFormatError& error) {
    return error.what();
  }
  return "";
}

TEST(ReplayLink, Base64UrlEncodesAndDecodesWithoutPadding) {
  struct Case {
    std::string bytes, text;
  };
  // RFC 4648's test vectors, and the bytes whose characters differ from base64's.
  const Case cases[] = {{"", ""},
                        {"f", "Zg"},
                        {"fo", "Zm8"},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg"},
                        {"fooba", "Zm9vYmE"},
                        {"foobar", "Zm9vYmFy"},
                        {"\xfb\xff", "-_8"},
                        {"\xff\xff\xfe", "___-"},
                        {std::string("\0\0", 2), "AAA"}};
  for (const Case& c : cases) {
    EXPECT_EQ(encodeBase64Url(c.bytes), c.text) << c.text;
    EXPECT_EQ(decodeBase64Url(c.text), c.bytes) << c.text;
  }
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  EXPECT_EQ(decodeBase64Url(encodeBase64Url(every)), every);
}

TEST(ReplayLink, Base64UrlRefusesWhatNoEncoderWrites) {
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"Zg==", "the link is damaged: character 3 of its data, \"=\", is not base64url"},
      {"Zm9v+A", "the link is damaged: character 5 of its data, \"+\", is not base64url"},
      {"Zm/v", "the link is damaged: character 3 of its data, \"/\", is not base64url"},
      {"Zm9v Zg", "the link is damaged: character 5 of its data, \" \", is not base64url"},
      {"Zm9\n", "the link is damaged: character 4 of its data, \"\\x0a\", is not base64url"},
      {"Zm9vY", "the link is damaged: its data of 5 characters is not base64url of any bytes"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal([&] { decodeBase64Url(c.text); }), c.message) << c.text;
}

TEST(ReplayLink, EveryGoldenReplayGoesThroughALinkWhole) {
  int replays = 0;
  for (const auto& entry : std::filesystem::directory_iterator(Goldens)) {
    if (entry.path().extension() != ".replay") continue;
    ++replays;
    const std::string text = readBytes(entry.path());
    const std::string link = replayLinkOfFile(entry.path(), "https://example.org/tarnwick/");
    ASSERT_EQ(link.rfind("https://example.org/tarnwick/#replay=", 0), 0u) << link;
    EXPECT_EQ(replayOfLink(link), text) << entry.path();
    // Compressed, a run is a small part of its text.
    EXPECT_LT(link.size(), text.size() / 4) << entry.path();
  }
  EXPECT_GT(replays, 0);
}

TEST(ReplayLink, TheAddressDropsThePagesOwnFragmentAndTheDataStandsAlone) {
  EXPECT_EQ(linkAddress("index.html", "\xfb\xff"), "index.html#replay=-_8");
  EXPECT_EQ(linkAddress("https://a.example/t/index.html#replay=old", "foo"),
            "https://a.example/t/index.html#replay=Zm9v");
  EXPECT_EQ(linkData("https://a.example/#replay=Zm9v"), "Zm9v");
  EXPECT_EQ(linkData("Zm9v"), "Zm9v");
  const std::string longest(LongestLinkData, 'A');
  EXPECT_EQ(linkData("#replay=" + longest).size(), LongestLinkData);
  EXPECT_EQ(refusal([&] { linkData("#replay=" + longest + "A"); }),
            "the link holds 2000001 characters of data; a link holds at most 2000000");
  const std::string deflated(LongestLinkData / 4 * 3 + 1, 'x');
  EXPECT_EQ(refusal([&] { linkAddress("index.html", deflated); }),
            "the link holds 2000002 characters of data; a link holds at most 2000000");
}

// A raw stream that zlib itself wrote, to cut and damage.
std::string deflated(const std::string& text) { return deflateRaw(text); }

TEST(ReplayLink, InflatingRefusesADamagedStream) {
  const std::string text = readBytes(Goldens / "escape.replay");
  const std::string good = deflated(text);
  ASSERT_EQ(inflateRaw(good, LargestSharedReplay), text);
  std::string badBlockType = good;
  badBlockType[0] = static_cast<char>(badBlockType[0] | 0x06);  // block type 3: reserved
  const std::string cases[] = {
      good.substr(0, good.size() / 2),  // cut short
      good.substr(0, good.size() - 1),  // its last byte lost
      good + "x",                       // bytes after the last block
      badBlockType,
      "",
      "not a deflate stream at all",
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(refusal([&] { inflateRaw(bytes, LargestSharedReplay); }),
              "the link is damaged: its compressed data is not a whole DEFLATE stream")
        << bytes.size() << " bytes";
  }
}

TEST(ReplayLink, InflatingStopsAtTheCap) {
  // A bomb: a megabyte of one byte compresses to about a kilobyte.
  const std::string megabyte(1 << 20, 'a');
  const std::string bomb = deflated(megabyte);
  ASSERT_LT(bomb.size(), 2000u);
  EXPECT_EQ(inflateRaw(bomb, megabyte.size()), megabyte);
  EXPECT_EQ(refusal([&] { inflateRaw(bomb, megabyte.size() - 1); }),
            "the link is larger than 1048575 bytes, more than the page plays");
  EXPECT_EQ(refusal([&] { inflateRaw(deflated("abc"), 2); }),
            "the link is larger than 2 bytes, more than the page plays");
  // The page's own limit, by a link that says nothing but "a" for a byte more.
  const std::string tooLarge(LargestSharedReplay + 1, 'a');
  EXPECT_EQ(refusal([&] { replayOfLink(encodeBase64Url(deflated(tooLarge))); }),
            "the link is larger than 32 MiB, more than the page plays");
}

TEST(ReplayLink, AFileIsRefusedAsThePlayerRefusesIt) {
  TempDir folder;
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"hello\n", " is not a Tarnwick replay"},
      {"tarnwick-replay 1\nscores none\n", " is a replay of format version 1"},
      {"tarnwick-replay 2\nscores none\nkey q\n", " line 3: cannot read the key \"q\""},
  };
  for (const Case& c : cases) {
    writeBytes(folder / "run.replay", c.text);
    const std::string message =
        refusal([&] { replayLinkOfFile(folder / "run.replay", "index.html"); });
    EXPECT_EQ(message.rfind(console::quoteName(folder / "run.replay") + c.message, 0), 0u)
        << message;
  }
  EXPECT_THROW(replayLinkOfFile(folder / "missing.replay", "index.html"), std::runtime_error);
}

}  // namespace
}  // namespace tarnwick::replay
