#include "ranking/match_text_set.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>

namespace {

TEST(MatchTextSetTest, HoldsExactlyItsTexts) {
  // Texts of every length a match text has, up to 30, some a byte apart
  // from one another, a zero byte among them, against sets of every size
  // from none to a few thousand (the table grows as it fills): each holds
  // what a plain ordered set of the same texts holds, and nothing else;
  // also when room was made beforehand, in an empty set or in one that
  // holds a text already.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> anyLength(0, 30);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> fewLetters('A', 'D');
  const auto anyText = [&] {
    std::string text(static_cast<std::size_t>(anyLength(random)), ' ');
    // Mostly from four letters, so that texts repeat and differ by one.
    for (char& c : text) {
      c = static_cast<char>(anyByte(random) < 32 ? anyByte(random)
                                                 : fewLetters(random));
    }
    return text;
  };
  for (const std::size_t size : {0u, 1u, 2u, 3u, 50u, 1000u, 4000u}) {
    std::set<std::string> oracle;
    MatchTextSet set;
    if (size == 50 || size == 4000) set.Reserve(size);
    while (oracle.size() < size) {
      if (size == 1000 && oracle.size() == 1) set.Reserve(3000);
      const std::string text = anyText();
      oracle.insert(text);
      set.Insert(text);
    }
    EXPECT_EQ(set.size(), oracle.size());
    for (const std::string& text : oracle) {
      EXPECT_TRUE(set.Contains(text)) << ::testing::PrintToString(text);
    }
    for (int i = 0; i < 20000; ++i) {
      const std::string text = anyText();
      ASSERT_EQ(set.Contains(text), oracle.contains(text))
          << ::testing::PrintToString(text) << " in a set of " << size;
    }
  }
}

TEST(MatchTextSetTest, TheEmptySetHoldsNothing) {
  const MatchTextSet empty;
  EXPECT_FALSE(empty.Contains(""));
  EXPECT_FALSE(empty.Contains("JOHN DOE"));
  MatchTextSet onlyEmpty;
  onlyEmpty.Insert("");
  EXPECT_TRUE(onlyEmpty.Contains(""));
  EXPECT_FALSE(onlyEmpty.Contains(std::string(1, '\0')));
}

TEST(MatchTextSetTest, AMovedSetKeepsItsTexts) {
  // The set is kept the way the exclusion list keeps it: made, then moved
  // into place; and copied.
  std::optional<MatchTextSet> kept;
  MatchTextSet made;
  made.Insert("ANNA");
  made.Insert("BOB");
  kept = std::move(made);
  const MatchTextSet copy = *kept;
  const MatchTextSet* const sets[] = {&*kept, &copy};
  for (const MatchTextSet* set : sets) {
    EXPECT_TRUE(set->Contains("ANNA"));
    EXPECT_TRUE(set->Contains("BOB"));
    EXPECT_FALSE(set->Contains("BO"));
  }
}

}  // namespace
