// The browser store's reads, keeps and lock, through page.js.
#include "frontends/web/web_scores.h"

#include <emscripten.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "halloffame/score_file.h"

namespace tarnwick::web {

namespace {

// What jsReadStored gives besides a size.
enum StoredRead : int { Missing = -1, TooLarge = -2, NoText = -3, Failed = -4 };

// clang-format off
// The stored value of `name` into `to`, `capacity` bytes at most: its size, or a StoredRead.
EM_ASYNC_JS(int, jsReadStored, (const char* name, std::uint8_t* to, int capacity), {
  return await Module.web.readStored(UTF8ToString(name), to, capacity);
});

// Gathers the texts of one keep, then keeps them in one transaction: 1 done, 0 not.
EM_JS(void, jsKeepText, (const char* name, const std::uint8_t* bytes, int size), {
  Module.web.keepText(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
EM_ASYNC_JS(int, jsKeepTexts, (), { return await Module.web.keepTexts(); });

// The lock of `name`: 1 held, 0 busy (at once when `waitMilliseconds` is 0, else after
// waiting that long), 2 when the browser has no Web Locks.
EM_ASYNC_JS(int, jsTakeLock, (const char* name, double waitMilliseconds), {
  return await Module.web.takeScoreLock(UTF8ToString(name), waitMilliseconds);
});
EM_JS(void, jsReleaseLock, (), { Module.web.releaseScoreLock(); });

// Why the storage failed last.
EM_JS(void, jsScoreProblem, (char* buffer, int size), {
  stringToUTF8(Module.web.scoreProblem || "", buffer, size);
});
// clang-format on

std::string scoreProblem() {
  std::array<char, 256> buffer{};
  jsScoreProblem(buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

halloffame::ScoreFileRead unreadable(halloffame::FileNotice problem) {
  halloffame::ScoreFileRead read;
  read.status = halloffame::ReadStatus::Unreadable;
  read.problem = std::move(problem);
  return read;
}

}  // namespace

halloffame::ScoreFileRead BrowserScoreStore::fetch(const std::string& name) const {
  std::string bytes(halloffame::MaxScoreFileSize, '\0');
  const int size = jsReadStored(name.c_str(), reinterpret_cast<std::uint8_t*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  switch (size) {
    case Missing: return {};
    case TooLarge: return unreadable(halloffame::tooLargeProblem(name));
    case NoText: return unreadable({"neither text nor bytes", name});
    case Failed: return unreadable({scoreProblem(), {}});
    default: break;
  }
  bytes.resize(static_cast<std::size_t>(size));
  halloffame::ScoreFileRead read;
  read.status = halloffame::ReadStatus::Clean;
  read.bytes = std::move(bytes);
  return read;
}

std::string BrowserScoreStore::keep(
    const std::vector<std::pair<std::string, std::string>>& texts) const {
  for (const auto& [name, text] : texts) {
    jsKeepText(name.c_str(), reinterpret_cast<const std::uint8_t*>(text.data()),
               static_cast<int>(text.size()));
  }
  return jsKeepTexts() ? std::string() : scoreProblem();
}

BrowserScoreStore::Lock BrowserScoreStore::lock(double waitMilliseconds) const {
  switch (jsTakeLock(name().c_str(), waitMilliseconds)) {
    case 1: return Lock::Held;
    case 2: return Lock::NoLocks;
    default: return Lock::Busy;
  }
}

void BrowserScoreStore::unlock() const { jsReleaseLock(); }

}  // namespace tarnwick::web
