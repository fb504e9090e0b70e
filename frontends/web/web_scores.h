// The hall of fame in a browser page: the score file kept in the browser's storage
// (IndexedDB) in its own text form, shared by every tab of the page.
#pragma once

#include <functional>
#include <string>

namespace tarnwick::web {

// One turn of the score file in the page's storage, in the form of halloffame::SaveTurn:
// takes the lock every tab of the page shares (Web Locks; if another tab holds it, tells
// `waiting` and waits for it 5 seconds at most), puts the stored text in the in-memory file
// system as tarnwick.sco, lets `readMergeWrite` read, merge and write it there as on disk,
// stores tarnwick.sco (and tarnwick.sco.bad, when the save kept a copy of a damaged text)
// back and releases the lock. Returns "" or why the entry is not stored; when the lock or
// the stored text cannot be had, without calling `readMergeWrite`. Where the browser has no
// Web Locks (a page from a plain-http address other than localhost), the turn goes
// without the lock.
std::string storageScoreTurn(const std::function<void(bool first)>& waiting,
                             const std::function<void()>& readMergeWrite);

}  // namespace tarnwick::web
