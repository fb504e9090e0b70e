// Decimal text of floating point: what it reads and writes, and the fallback held to the
// standard library's conversions.
#include "console/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <version>

namespace tarnwick::console {
namespace {

// The same value, bit for bit (so -0 is not 0), or both nothing, or both NaN.
template <typename Float>
bool sameReading(const std::optional<Float>& a, const std::optional<Float>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (std::isnan(*a)) return std::isnan(*b);
  return std::memcmp(&*a, &*b, sizeof(Float)) == 0;
}

struct ReadCase {
  const char* text;
  std::optional<double> asDouble;  // nothing: refused
  std::optional<float> asFloat;
};

TEST(DecimalText, ReadsWhatFromCharsReadsAndNothingElse) {
  constexpr double Infinity = std::numeric_limits<double>::infinity();
  const ReadCase cases[] = {
      {"0", 0.0, 0.0f},
      {"-0", -0.0, -0.0f},
      {"5200", 5200.0, 5200.0f},
      {".5", 0.5, 0.5f},
      {"5.", 5.0, 5.0f},
      {"-100", -100.0, -100.0f},
      {"1.234568E+07", 1.234568e7, 1.234568e7f},
      {"1e-5", 1e-5, 1e-5f},
      {"00012", 12.0, 12.0f},
      {"43200.25", 43200.25, 43200.25f},
      {"inf", Infinity, std::numeric_limits<float>::infinity()},
      {"1e39", 1e39, std::nullopt},    // past float's range
      {"1e-50", 1e-50, std::nullopt},  // below float's least subnormal
      {"1e-40", 1e-40, 1e-40f},        // a float subnormal
      {"1e400", std::nullopt, std::nullopt},
      {"1e-400", std::nullopt, std::nullopt},
      {"4.9e-324", 4.9e-324, std::nullopt},
      {"+1", std::nullopt, std::nullopt},  // from_chars takes no plus sign
      {" 1", std::nullopt, std::nullopt},  // nor a leading space
      {"1 ", std::nullopt, std::nullopt},  // nor anything after the number
      {"0x10", std::nullopt, std::nullopt},
      {"1e", std::nullopt, std::nullopt},
      {"1e+", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt},
  };
  for (const ReadCase& c : cases) {
    EXPECT_TRUE(sameReading(readDouble(c.text), c.asDouble)) << "double \"" << c.text << '"';
    EXPECT_TRUE(sameReading(readFloat(c.text), c.asFloat)) << "float \"" << c.text << '"';
    EXPECT_TRUE(sameReading(fallback::readDouble(c.text), c.asDouble))
        << "fallback double \"" << c.text << '"';
    EXPECT_TRUE(sameReading(fallback::readFloat(c.text), c.asFloat))
        << "fallback float \"" << c.text << '"';
  }
  // NaN reads as NaN, by both.
  for (const char* text : {"nan", "-nan", "nan(123)"}) {
    EXPECT_TRUE(readDouble(text) && std::isnan(*readDouble(text))) << text;
    EXPECT_TRUE(fallback::readDouble(text) && std::isnan(*fallback::readDouble(text))) << text;
  }
}

struct ShortestCase {
  double value;
  const char* text;
};

TEST(DecimalText, WritesTheShortestTextThatReadsBack) {
  const ShortestCase cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {100.0, "100"},
      {0.1, "0.1"},
      {1e-3, "0.001"},  // as long as "1e-03": fixed on a tie
      {1e-4, "1e-04"},
      {1e20, "1e+20"},
      {123456.789, "123456.789"},
      {43200.123456789, "43200.123456789"},
      {1.0 / 3.0, "0.3333333333333333"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      // Whole numbers in fixed form are exact, past the digits that would read back.
      {123456789012345680.0, "123456789012345680"},
      {5088143117563430912.0, "5088143117563430912"},
      // Next to a power of two: the shorter text lies on the wide side.
      {std::ldexp(1.0, -1017), "7.120236347223045e-307"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const ShortestCase& c : cases) {
    EXPECT_EQ(shortestText(c.value), c.text) << c.text;
    EXPECT_EQ(fallback::shortestText(c.value), c.text) << "fallback " << c.text;
  }
}

#if defined(__cpp_lib_to_chars)
// Where the library has the standard's conversions, the fallback gives their results on
// values of every kind: any bit pattern, every power of two, timer-like readings, and
// texts of floats as printf writes them.
TEST(DecimalText, FallbackMatchesTheStandardOnManyValues) {
  std::mt19937_64 random(14);
  auto checkShortest = [](double value) {
    EXPECT_EQ(fallback::shortestText(value), shortestText(value)) << std::hexfloat << value;
  };
  for (int i = 0; i < 40000; ++i) {
    const std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isnan(value)) checkShortest(value);
  }
  for (int exponent = -1074; exponent <= 1023; ++exponent) checkShortest(std::ldexp(1.0, exponent));
  for (int i = 0; i < 10000; ++i)
    checkShortest(static_cast<double>(random() % 8640000) / 100.0 + 1e-9);

  const char* const forms[] = {"%.9g", "%.3e", "%.0f", "%.12g", "%.2f"};
  for (int i = 0; i < 40000; ++i) {
    const auto bits = static_cast<std::uint32_t>(random());
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isnan(value)) continue;
    char text[400];
    std::snprintf(text, sizeof text, forms[i % 5], static_cast<double>(value));
    EXPECT_TRUE(sameReading(fallback::readFloat(text), readFloat(text))) << text;
    EXPECT_TRUE(sameReading(fallback::readDouble(text), readDouble(text))) << text;
  }
}
#endif

}  // namespace
}  // namespace tarnwick::console
