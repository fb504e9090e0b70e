// Asking the processor for memory lines that are about to be written, all at once, before
// the writing: pixels drawn after a wait are seldom in the cache, and lines fetched one by
// one as each store reaches them cost more than the drawing itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick::textmode {

class FetchAhead {
 public:
  // Asks the processor whether it can fetch a line ready for writing (x86's PREFETCHW);
  // where it cannot, lines are fetched as for reading.
  FetchAhead();

  // Asks for the lines that hold `count` pixels from `from`, to be written soon.
  void forWriting(const std::uint32_t* from, std::size_t count) const;

 private:
  [[maybe_unused]] bool forWritingToo_ = false;  // not asked where there is no such instruction
};

}  // namespace tarnwick::textmode
