// Scripted random draws for tests: given values first, then the console's own generator.
#pragma once

#include <deque>
#include <vector>

#include "console/random_generator.h"

namespace tarnwick::testing {

class ScriptedDraws : public console::RandomSource {
 public:
  explicit ScriptedDraws(console::RandomGenerator& generator) : generator_(generator) {}

  // uniform() returns these next, in order, leaving the generator's state alone meanwhile.
  void script(const std::vector<float>& values) { values_.assign(values.begin(), values.end()); }
  std::size_t left() const { return values_.size(); }

  float uniform() override {
    if (values_.empty()) return generator_.uniform();
    const float value = values_.front();
    values_.pop_front();
    return value;
  }
  void reseed(double t) override { generator_.reseed(t); }

 private:
  console::RandomGenerator& generator_;
  std::deque<float> values_;
};

}  // namespace tarnwick::testing
