// The console's two number forms: the plain form of printNumber and the "#" fields of
// printFormatted.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::console {

// The plain number form: "-" or a space, the digits, one space. Rounded to 7
// significant digits with trailing zeros dropped; plain ("5200", ".5", "0") while the
// decimal exponent e of D x 10^e (D of n digits) has |e| <= 7 and n + e <= 7, otherwise
// one digit, a point and the rest, "E", a sign and two digits ("1.234568E+07").
// formatPlainNumber(5200) is " 5200 ", formatPlainNumber(-0.5f) is "-.5 ".
std::string formatPlainNumber(float value);

// The plain form without the sign space of a non-negative number and without the
// trailing space: "5200", "-100", ".5", "1.234568E+07". The score file's number form.
std::string formatBareNumber(float value);

// A "#" field: `format` is w '#' characters; the value is rounded to a whole number
// (halves away from zero) and right-aligned in w columns, a minus sign taking one. A value
// that needs 1 to 4 more columns is "%" and the number; one that needs more is "%" and
// its exponent form ("%1.23456E+05"). Any other character in `format` is an error stop.
std::string formatUsing(std::string_view format, float value);

}  // namespace tarnwick::console
