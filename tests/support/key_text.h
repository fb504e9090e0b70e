// Keys as text for a failure message: each key's bytes as numbers in brackets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"

namespace tarnwick::testing {

inline std::string show(const std::vector<console::Key>& keys) {
  std::string out;
  for (const console::Key& key : keys) {
    out += "[";
    for (unsigned char c : key) out += std::to_string(c) + " ";
    out += "]";
  }
  return out;
}

inline std::string show(const std::optional<console::Key>& key) {
  return key ? show(std::vector{*key}) : "none";
}

}  // namespace tarnwick::testing
