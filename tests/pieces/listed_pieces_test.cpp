// The pieces that one listing of a folder may hold, kept compact: the same
// answers as a plain set of the entries' numbers, whatever the order the
// folder lists them in.
#include "pieces/listed_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using pieces::ListedPieces;

constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

/// A folder of entries, listed in the order they stand in; every other
/// folder cannot be listed.
struct Folder {
  std::string path;
  std::vector<std::string> entries;

  pieces::ListFolder Lister() const {
    return [this](const std::string& folder, const std::function<void(const char*)>& each) {
      if (folder != path) return false;
      for (const std::string& entry : entries)
        each(entry.c_str());
      return true;
    };
  }
};

struct Model {
  std::set<std::int64_t> exact, folded;  ///< folded: only in other case
};

/// An entry per number of model, named from "p_" (exact) or "P_" (folded),
/// in a shuffled order, with names that are no pieces between.
std::vector<std::string> EntriesOf(const Model& model, unsigned seed) {
  std::vector<std::string> names = {".", ".."};
  for (const std::int64_t n : model.exact)
    names.push_back("p_" + std::to_string(n));
  for (const std::int64_t n : model.folded)
    names.push_back("P_" + std::to_string(n));
  for (int n = 0; n < 200; ++n)
    names.push_back("q_" + std::to_string(n));
  std::shuffle(names.begin(), names.end(), std::mt19937(seed));
  return names;
}

TEST(ListedPieces, AnswersAsTheSetOfTheNumbersListed) {
  std::mt19937_64 random(7);
  const auto some = [&](std::int64_t count, std::int64_t below) {
    std::set<std::int64_t> numbers;
    while (static_cast<std::int64_t>(numbers.size()) < count)
      numbers.insert(1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(below)));
    return numbers;
  };
  std::vector<Model> models;
  // A whole set, one with a gap, one sparse and far, and both cases mixed.
  Model whole;
  for (std::int64_t n = 1; n <= 20000; ++n)
    whole.exact.insert(n);
  models.push_back(whole);
  Model gap = whole;
  gap.exact.erase(12345);
  gap.exact.insert({100000, 3000000000LL, kLargest});
  models.push_back(gap);
  Model sparse;
  sparse.exact = some(3000, 1LL << 40);
  sparse.exact.insert(1);
  models.push_back(sparse);
  Model mixed;
  mixed.exact = some(5000, 8000);
  mixed.folded = some(2000, 9000);
  models.push_back(mixed);

  for (std::size_t m = 0; m < models.size(); ++m) {
    SCOPED_TRACE("model " + std::to_string(m));
    const Model& model = models[m];
    const Folder dir{"/pieces/", EntriesOf(model, static_cast<unsigned>(m))};
    // Whichever highest: all, or fewer than some.
    for (const std::int64_t highest : {kLargest, std::int64_t{7000}}) {
      SCOPED_TRACE("up to " + std::to_string(highest));
      ListedPieces listed;
      ASSERT_TRUE(listed.List("/pieces/p_", highest, dir.Lister()));
      std::set<std::int64_t> exact, all;
      for (const std::int64_t n : model.exact)
        if (n <= highest) exact.insert(n);
      all = exact;
      std::vector<std::int64_t> folded;
      for (const std::int64_t n : model.folded) {
        if (n > highest) continue;
        all.insert(n);
        if (!exact.count(n)) folded.push_back(n);
      }
      std::vector<std::int64_t> told;
      listed.ForEach([&](std::int64_t n) { told.push_back(n); });
      EXPECT_EQ(told, std::vector<std::int64_t>(all.begin(), all.end()));
      EXPECT_EQ(listed.folded(), folded);
      for (const std::int64_t n : {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{12345},
                                   std::int64_t{19999}, std::int64_t{20000}, std::int64_t{20001}, std::int64_t{100000},
                                   std::int64_t{3000000000LL}, kLargest - 1, kLargest}) {
        EXPECT_EQ(listed.Has(n), all.count(n) == 1) << n;
        EXPECT_EQ(listed.ExactAbove(n), exact.upper_bound(n) != exact.end()) << n;
      }
      for (const std::int64_t n : all) {
        ASSERT_TRUE(listed.Has(n)) << n;
        ASSERT_EQ(listed.ExactAbove(n), exact.upper_bound(n) != exact.end()) << n;
      }
    }
  }
}

TEST(ListedPieces, ListsTheFolderOfThePieceBaseAndTellsWhenItCannot) {
  const Folder dir{"/pieces/", {"p_1", "p_2"}};
  ListedPieces other;
  EXPECT_FALSE(other.List("/elsewhere/p_", kLargest, dir.Lister()));
  EXPECT_FALSE(other.Has(1));
  ListedPieces here;
  ASSERT_TRUE(here.List("/pieces/p_", kLargest, dir.Lister()));
  EXPECT_TRUE(here.Has(1));
  EXPECT_TRUE(here.Has(2));
  EXPECT_FALSE(here.Has(3));
}

}  // namespace
