// Names from outside quoted for messages: the one form for file contents, names and options.
#include "console/quoted_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tarnwick::console {
namespace {

TEST(QuotedText, NamesAreQuotedAsFileContentsAreAndCutWithTheirLength) {
  const struct {
    const char* name;
    std::string bytes;
    std::string quoted;
  } cases[] = {
      {"a plain name", "tarnwick.sco", "\"tarnwick.sco\""},
      {"the empty name", "", "\"\""},
      {"spaces stay", "my scores.sco", "\"my scores.sco\""},
      {"a title change", "\x1b]2;PWNED\x07", "\"\\x1b]2;PWNED\\x07\""},
      {"line ends and a return", "a\nb\rc", "\"a\\x0ab\\x0dc\""},
      {"quotes and backslashes", "a\"b\\c", "\"a\\x22b\\x5cc\""},
      {"UTF-8 and DEL", "Zo\xc3\xab\x7f", "\"Zo\\xc3\\xab\\x7f\""},
      {"exactly the most shown", std::string(QuotedNameShown, 'n'),
       "\"" + std::string(QuotedNameShown, 'n') + "\""},
      {"one byte more: cut, with its length", std::string(QuotedNameShown + 1, 'n'),
       "\"" + std::string(QuotedNameShown, 'n') + "\"... (" + std::to_string(QuotedNameShown + 1) +
           " bytes)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoteName(c.bytes), c.quoted) << c.name;
    EXPECT_EQ(quoteName(std::filesystem::path(c.bytes)), c.quoted) << c.name;
  }
  // A path is named as given: its trailing slash and its dots stay.
  EXPECT_EQ(quoteName(std::filesystem::path("sub/")), "\"sub/\"");
  EXPECT_EQ(quoteName(std::filesystem::path("./a/../b")), "\"./a/../b\"");
}

}  // namespace
}  // namespace tarnwick::console
