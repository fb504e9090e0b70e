// The 24-bit generator: its first values and its reseed.
#include "console/random_generator.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/headless_backend.h"

namespace tarnwick::console {
namespace {

// Each draw computes state * 214013 + 2531011 and keeps the low 24 bits: 327680 gives 15794176 +
// 2531011 = 18325187, less 16777216 is 1547971. The state divided by 2^24 is the value; 24 bits
// fit a float exactly, so == is sound here.
TEST(RandomGenerator, FirstValuesFromTheStartState) {
  RandomGenerator random;
  EXPECT_EQ(random.state(), 327680u);
  const std::uint32_t states[] = {1547971, 5541498, 7297877, 1712324, 14175351};
  for (std::uint32_t expected : states) {
    const float value = random.uniform();
    EXPECT_EQ(random.state(), expected);
    EXPECT_EQ(value, static_cast<float>(expected) / 16777216.0f);
  }
}

TEST(RandomGenerator, ValuesStayInTheUnitInterval) {
  RandomGenerator random;
  for (int i = 0; i < 100000; ++i) {
    const float value = random.uniform();
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
  }
}

TEST(RandomGenerator, ReseedSetsBits8To23AndKeepsTheLowByte) {
  struct Case {
    double t;
    std::uint32_t high;  // XOR of the double's two high 16-bit words
  };
  // 43200.0 is 0x40E51800... as a double, and 0x40E5 ^ 0x1800 = 0x58E5. With the low byte EF kept,
  // the state becomes 0x58E5EF.
  const Case cases[] = {{43200.0, 0x58E5}, {12345.67, 0x5C1D}, {0.0, 0x0000}};
  for (const Case& c : cases) {
    RandomGenerator random;
    random.setState(0xABCDEF);
    random.reseed(c.t);
    EXPECT_EQ(random.state(), (c.high << 8) | 0xEF) << "t " << c.t;
  }
}

TEST(RandomGenerator, ReseedThenDrawFollowsTheRecurrence) {
  RandomGenerator random;
  random.reseed(43200.0);  // start state 327680 has a low byte of 0
  EXPECT_EQ(random.state(), 0x58E500u);
  random.uniform();
  // The product wraps at 32 bits, which leaves the low 24 bits unharmed.
  EXPECT_EQ(random.state(), (0x58E500u * 214013u + 2531011u) & 0xFFFFFFu);
}

TEST(RandomGenerator, ASourceStandsInForTheConsolesGeneratorUntilRemoved) {
  // Declared ahead of the console that is given its address, so it is destroyed after it.
  struct Halves : RandomSource {
    float uniform() override { return 0.5f; }
    void reseed(double) override { ++reseeds; }
    int reseeds = 0;
  } halves;
  HeadlessBackend backend;
  SilentAudio audio;
  Console console(backend, audio);
  console.setRandomSource(&halves);
  EXPECT_EQ(console.randomUniform(), 0.5f);
  console.reseedRandom(43200.0);
  EXPECT_EQ(halves.reseeds, 1);
  EXPECT_EQ(console.random().state(), RandomGenerator::StartState) << "the generator untouched";
  console.setRandomSource(nullptr);
  // Landing on the first value from the start state proves that neither the draw nor the reseed
  // above reached the generator.
  console.randomUniform();
  EXPECT_EQ(console.random().state(), 1547971u) << "the generator draws again";
}

}  // namespace
}  // namespace tarnwick::console
