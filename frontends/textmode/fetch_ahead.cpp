// Prefetching lines for writing, by the instruction the processor has.
#include "frontends/textmode/fetch_ahead.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TARNWICK_X86 1
#endif

namespace tarnwick::textmode {

namespace {

constexpr std::ptrdiff_t LineBytes = 64;

// Calls `fetch` on the start of each line that holds part of `count` pixels from `from`.
template <typename Fetch>
inline void eachLine(const std::uint32_t* from, std::size_t count, Fetch fetch) {
  if (count == 0) return;
  const auto* at = reinterpret_cast<const char*>(from);
  const auto* last = reinterpret_cast<const char*>(from + count - 1);
  for (; at <= last; at += LineBytes) fetch(at);
  fetch(last);  // the last line, when `from` is not at a line's start
}

}  // namespace

FetchAhead::FetchAhead() {
#if defined(TARNWICK_X86)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // CPUID 0x80000001: ECX bit 8, PREFETCHW.
  if (__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) forWritingToo_ = (ecx & (1u << 8)) != 0;
#endif
}

void FetchAhead::forWriting(const std::uint32_t* from, std::size_t count) const {
  // Written out as instructions: the compiler takes a prefetch for code without effect and
  // may drop a loop of them.
#if defined(TARNWICK_X86)
  if (forWritingToo_) {
    eachLine(from, count, [](const char* at) { asm volatile("prefetchw %0" : : "m"(*at)); });
  } else {
    eachLine(from, count, [](const char* at) { asm volatile("prefetcht0 %0" : : "m"(*at)); });
  }
#else
  eachLine(from, count, [](const char* at) { __builtin_prefetch(at, 1); });
#endif
}

}  // namespace tarnwick::textmode
