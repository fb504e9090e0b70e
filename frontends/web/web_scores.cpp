// The score file's turn in the page's storage, through page.js.
#include "frontends/web/web_scores.h"

#include <emscripten.h>

#include <array>
#include <cstring>

namespace tarnwick::web {

namespace {

// What takeScoreLock gives.
enum LockResult : int { Busy = 0, Held = 1, NoLocks = 2 };
constexpr double LockWaitMilliseconds = 5000;  // as long as the score file's own lock waits

// clang-format off
// Takes the score file's lock: at once or not at all (`waitMilliseconds` 0), or waiting
// that long at most.
EM_ASYNC_JS(int, jsTakeScoreLock, (double waitMilliseconds), {
  return await Module.web.takeScoreLock(waitMilliseconds);
});
EM_JS(void, jsReleaseScoreLock, (), { Module.web.releaseScoreLock(); });

// Puts the stored text in place, and takes it back into the storage: 1 when done, 0 when
// not (the reason then in Module.web.scoreProblem).
EM_ASYNC_JS(int, jsFetchScores, (), { return await Module.web.fetchScores(); });
EM_ASYNC_JS(int, jsKeepScores, (), { return await Module.web.keepScores(); });

EM_JS(void, jsScoreProblem, (char* buffer, int size), {
  stringToUTF8(Module.web.scoreProblem || "", buffer, size);
});
// clang-format on

std::string scoreProblem() {
  std::array<char, 256> buffer{};
  jsScoreProblem(buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

}  // namespace

std::string storageScoreTurn(const std::function<void(bool first)>& waiting,
                             const std::function<void()>& readMergeWrite) {
  int lock = jsTakeScoreLock(0);
  if (lock == Busy) {
    if (waiting) waiting(true);
    lock = jsTakeScoreLock(LockWaitMilliseconds);
    if (lock == Busy) return "tarnwick.sco is busy in another game";
  }
  // Released however the turn ends.
  struct Release {
    bool held;
    ~Release() {
      if (held) jsReleaseScoreLock();
    }
  } release{lock == Held};

  if (!jsFetchScores()) return scoreProblem();
  readMergeWrite();
  if (!jsKeepScores()) return scoreProblem();
  return {};
}

}  // namespace tarnwick::web
