// The glyph set's list of missing codes, in runs.
#include "frontends/textmode/cp437_glyphs.h"

namespace tarnwick::textmode {

std::string Cp437Glyphs::describeMissing() const {
  std::string text;
  for (std::size_t i = 0; i < missing_.size();) {
    std::size_t end = i;  // the run of consecutive codes from missing_[i]
    while (end + 1 < missing_.size() && missing_[end + 1] == missing_[end] + 1) ++end;
    text += text.empty() ? (missing_.size() == 1 ? "code " : "codes ") : ", ";
    text += std::to_string(missing_[i]);
    if (end > i) text += "-" + std::to_string(missing_[end]);
    i = end + 1;
  }
  return text;
}

}  // namespace tarnwick::textmode
