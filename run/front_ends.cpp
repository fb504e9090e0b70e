// The table of front ends, matched with the entries of this build.
#include "run/front_ends.h"

#include <algorithm>

namespace tarnwick::run {

// Matches the fixed table of front ends with the linked entries and picks where a run plays.
// FrontEnds pairs them once when built; chooseFrontEnd and frontEndInstead then walk the table in
// order and ask whyNotHere about each candidate. An empty reason means the row can play, so
// reasons double as the test.
const FrontEndRow* findFrontEnd(std::string_view name) {
  for (const FrontEndRow& row : FrontEndRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

FrontEnds::FrontEnds(std::span<const console::FrontEndEntry* const> built) {
  for (const FrontEndRow& row : FrontEndRows) {
    const console::FrontEndEntry* found = nullptr;
    for (const console::FrontEndEntry* entry : built) {
      if (entry != nullptr && entry->name == row.name) found = entry;
    }
    // Pushed even when null, so that entries_[i] stays in step with FrontEndRows[i].
    entries_.push_back(found);
  }
}

const console::FrontEndEntry* FrontEnds::entry(const FrontEndRow& row) const {
  for (std::size_t i = 0; i < std::size(FrontEndRows); ++i) {
    if (FrontEndRows[i].name == row.name) return entries_[i];
  }
  return nullptr;
}

std::string FrontEnds::whyNotHere(const FrontEndRow& row) const {
  const console::FrontEndEntry* built = entry(row);
  if (built == nullptr) return std::string(row.missing);
  std::string whyNot;
  if (built->canShow(whyNot)) return {};
  // A refusal without a reason gets a stock one, since an empty string would read as playable.
  return whyNot.empty() ? std::string("this machine cannot show it") : whyNot;
}

std::string notHereText(const FrontEndRow& row, std::string_view why) {
  return std::string(row.option) + " cannot play here: " + std::string(why);
}

FrontEndChoice chooseFrontEnd(const Options& options, const FrontEnds& frontEnds) {
  FrontEndChoice choice;
  if (options.headless) return choice;
  if (const FrontEndRow* asked = findFrontEnd(options.frontEnd)) {
    if (const std::string why = frontEnds.whyNotHere(*asked); !why.empty()) {
      choice.refusals.push_back(notHereText(*asked, why));
    } else {
      choice.row = asked;
    }
    // A front end asked for by name is final: when refused, no other row is tried.
    return choice;
  }
  for (const FrontEndRow& row : FrontEndRows) {
    const std::string why = frontEnds.whyNotHere(row);
    if (why.empty()) {
      choice.row = &row;
      // Refusals of earlier rows no longer matter once one can play.
      choice.refusals.clear();
      return choice;
    }
    choice.refusals.push_back(notHereText(row, why));
  }
  return choice;
}

const FrontEndRow* frontEndInstead(std::span<const FrontEndRow* const> tried,
                                   const FrontEnds& frontEnds) {
  for (const FrontEndRow& row : FrontEndRows) {
    // Compares addresses, so `tried` must point into FrontEndRows; a copied row would not be
    // recognised.
    if (std::find(tried.begin(), tried.end(), &row) == tried.end() &&
        frontEnds.whyNotHere(row).empty())
      return &row;
  }
  return nullptr;
}

}  // namespace tarnwick::run
