// The plain number form and the "#" fields, as tables of cases.
#include "console/number_format.h"

#include <gtest/gtest.h>

#include "console/error_stop.h"

namespace tarnwick::console {
namespace {

struct PlainCase {
  float value;
  const char* text;
};

TEST(PlainNumber, FormsByMagnitude) {
  const PlainCase cases[] = {
      {0.0f, " 0 "},
      {5200.0f, " 5200 "},
      {-100.0f, "-100 "},
      {0.5f, " .5 "},
      {-0.25f, "-.25 "},
      {123.456f, " 123.456 "},
      {3.14159265f, " 3.141593 "},
      {1234567.0f, " 1234567 "},
      {9999999.0f, " 9999999 "},
      {10000000.0f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {-12345678.0f, "-1.234568E+07 "},
      {1234567.5f, " 1234568 "},  // rounded to seven digits
      {0.1f, " .1 "},
      {1e-7f, " .0000001 "},
      {1.5e-8f, " 1.5E-08 "},
      {0.00123f, " .00123 "},
      {1.234567e-3f, " 1.234567E-03 "},
      {-0.0f, " 0 "},
  };
  for (const PlainCase& c : cases) {
    EXPECT_EQ(formatPlainNumber(c.value), c.text) << "value " << c.value;
  }
}

TEST(PlainNumber, BareFormDropsTheSignSpaceAndTrailingSpace) {
  EXPECT_EQ(formatBareNumber(0.0f), "0");
  EXPECT_EQ(formatBareNumber(5200.0f), "5200");
  EXPECT_EQ(formatBareNumber(-100.0f), "-100");
  EXPECT_EQ(formatBareNumber(0.5f), ".5");
  EXPECT_EQ(formatBareNumber(12345678.0f), "1.234568E+07");
}

struct UsingCase {
  const char* format;
  float value;
  const char* text;
};

TEST(FormattedNumber, FieldsRoundingAndOverflow) {
  const UsingCase cases[] = {
      {"#", 5, "5"},
      {"#", 10, "%10"},
      {"##", -5, "-5"},
      {"##", 7, " 7"},
      {"###", -5, " -5"},
      {"###", 1234, "%1234"},
      {"####", -95, " -95"},
      {"####", 12345, "%12345"},
      {"####", -1234, "%-1234"},
      {"#######", 0, "      0"},
      {"#######", -95, "    -95"},
      {"#######", 1234567, "1234567"},
      {"#######", 2.5f, "      3"},  // halves away from zero
      {"#######", -2.5f, "     -3"},
      {"#######", 0.4f, "      0"},
      {"#######", -0.4f, "      0"},  // no minus zero
      {"#", 99999, "%99999"},         // four more columns: still the number
      {"#", 123456, "%1.23456E+05"},  // five more: the exponent form
      {"#######", 12345678, "%12345678"},
  };
  for (const UsingCase& c : cases) {
    EXPECT_EQ(formatUsing(c.format, c.value), c.text)
        << "format " << c.format << " value " << c.value;
  }
}

TEST(FormattedNumber, AFormatThatIsNotAFieldIsAnErrorStop) {
  EXPECT_THROW(formatUsing("", 1), ErrorStop);
  EXPECT_THROW(formatUsing("#.#", 1), ErrorStop);
}

}  // namespace
}  // namespace tarnwick::console
