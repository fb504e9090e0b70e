// Decimal text of binary floating point, read and written alike on every platform: the
// score file's scores and a replay's timer values.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::console {

// The value that all of `text` spells, as std::from_chars (chars_format::general) reads
// it: an optional '-', digits with an optional point, an optional exponent, or "inf" and
// "nan"; no '+', no spaces, no hexadecimal. Nothing when the text does not read whole or
// its value is out of the type's range.
std::optional<float> readFloat(std::string_view text);
std::optional<double> readDouble(std::string_view text);

// The text std::to_chars(first, last, value) writes: the fewest digits that read back to
// `value`, in fixed or exponent form, whichever is shorter (fixed on a tie).
std::string shortestText(double value);

// What the three use where the standard library lacks floating-point from_chars and
// to_chars (the browser build's libc++): strtod and printf in the "C" locale, which the
// game never leaves. Built everywhere, so that the tests hold it to the standard's results.
namespace fallback {
std::optional<float> readFloat(std::string_view text);
std::optional<double> readDouble(std::string_view text);
std::string shortestText(double value);
}  // namespace fallback

}  // namespace tarnwick::console
