// The hall of fame in a browser page: the score table kept in the browser's storage
// (IndexedDB) in the score file's own text, shared by every tab of the page.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "halloffame/shared_score_store.h"

namespace tarnwick::web {

// The browser store, through page.js: the stored value's size read before its contents
// (a value of more than MaxScoreFileSize bytes is refused unread where the browser tells
// its size first: a Blob), a Blob's bytes as bytes, a text of one character a byte as
// those bytes; the table and the copy of a damaged one kept in one transaction; the lock
// a Web Lock of the table's name, shared by every tab of the origin. Where the browser has
// no Web Locks (a page from a plain-http address other than localhost), saves go without.
class BrowserScoreStore : public halloffame::SharedScoreStore {
 public:
  using SharedScoreStore::SharedScoreStore;

 protected:
  halloffame::ScoreFileRead fetch(const std::string& name) const override;
  std::string keep(const std::vector<std::pair<std::string, std::string>>& texts) const override;
  Lock lock(double waitMilliseconds) const override;
  void unlock() const override;
};

}  // namespace tarnwick::web
