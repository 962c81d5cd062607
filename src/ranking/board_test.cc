#include "ranking/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "testing/user_file_builder.h"

namespace {

// Users reach the boards as the user file holds them: encoded into a
// 256-byte record and decoded again.
UserRecord Record(const TestUser& user) {
  // The string is kept in a variable because the decoder gets a bare pointer without a length: the
  // bytes must stay alive, and be a whole record, until it returns.
  const std::string bytes = EncodeTestUser(user);
  return DecodeUserRecord(reinterpret_cast<const unsigned char*>(bytes.data()));
}

// The board as "name:value" rows, best first, without the empty rows (no
// name, value 0) at its end.
std::vector<std::string> Rows(const RankedBoard& board) {
  std::vector<std::string> rows;
  for (std::size_t k = 0; k < board.size(); ++k) {
    rows.push_back(std::string(board[k].name) + ":" +
                   std::to_string(board[k].value));
  }
  while (!rows.empty() && rows.back() == ":0") rows.pop_back();
  return rows;
}

// Offers users U1, U2, ... in this order, user i with values[i - 1] in the
// field `set` fills.
RankedBoards OfferInOrder(
    const std::vector<std::int32_t>& values,
    const std::function<void(TestUser&, std::int32_t)>& set) {
  RankedBoards boards;
  for (std::size_t i = 0; i < values.size(); ++i) {
    TestUser user{.name = "U" + std::to_string(i + 1)};
    set(user, values[i]);
    OfferToBoards(boards, Record(user), false);
  }
  return boards;
}

// Both lists are in board order, not file order: values[i] belongs to users[i]. Ranked({17, 1},
// {6, 5}) gives "U17:6" and "U1:5". The loop runs over users, so values must be at least as long.
std::vector<std::string> Ranked(const std::vector<int>& users,
                                const std::vector<std::int32_t>& values) {
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < users.size(); ++i) {
    rows.push_back("U" + std::to_string(users[i]) + ":" +
                   std::to_string(values[i]));
  }
  return rows;
}

// The expected rows stop at the last one taken, because Rows drops the empty ones after it.
struct OrderCase {
  std::string what;
  std::vector<std::int32_t> values;  // in file order, users U1, U2, ...
  std::vector<std::string> rows;     // the board, best first
};

// Cases that hold for every board alike, with values any board takes.
std::vector<OrderCase> OrderCases() {
  std::vector<std::int32_t> up, down, fives(15, 5);
  for (int i = 1; i <= 16; ++i) {
    up.push_back(i);
    down.push_back(17 - i);
  }
  std::vector<std::string> fifteenFives;
  for (int i = 1; i <= 15; ++i) {
    fifteenFives.push_back("U" + std::to_string(i) + ":5");
  }
  std::vector<std::int32_t> fivesThenMore = fives;
  fivesThenMore.insert(fivesThenMore.end(), {5, 6});
  fives.push_back(5);
  // Many users of a few values, so that rows are entered at every depth of
  // a full board and beside ties: the board is the first fifteen of the
  // positive values, ranked with ties in file order.
  std::mt19937 random(15);
  std::vector<std::int32_t> many;
  std::vector<int> users;
  for (int i = 1; i <= 400; ++i) {
    many.push_back(static_cast<std::int32_t>(random() % 41) - 5 + i / 20);
    if (many.back() > 0) users.push_back(i);
  }
  std::stable_sort(users.begin(), users.end(), [&](int a, int b) {
    return many[static_cast<std::size_t>(a - 1)] >
           many[static_cast<std::size_t>(b - 1)];
  });
  users.resize(std::min<std::size_t>(users.size(), 15));
  std::vector<std::int32_t> best;
  for (const int user : users) {
    best.push_back(many[static_cast<std::size_t>(user - 1)]);
  }
  return {
      {"many users of a few values", many, Ranked(users, best)},
      {"1 to 16: the first falls off", up,
       Ranked({16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2},
              {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})},
      {"16 down to 1: the last never enters", down,
       Ranked({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
              {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})},
      {"ties rank in file order", {5, 5, 5}, {"U1:5", "U2:5", "U3:5"}},
      {"mixed, with a tie",
       {3, 7, 5, 7, 1},
       {"U2:7", "U4:7", "U3:5", "U1:3", "U5:1"}},
      {"equal to a full last row: no change", fives, fifteenFives},
      {"greater than a full last row: the 15th falls off", fivesThenMore,
       Ranked({17, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14},
              {6, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5})},
      {"three users, twelve empty rows",
       {9, 0, 4, 0, 1},
       {"U1:9", "U3:4", "U5:1"}},
      {"zero and negative never placed", {0, -1, -32768, 0}, {}},
      {"a negative beside a positive", {-7, 2, -3}, {"U2:2"}},
      {"the largest 16-bit count",
       {32767, 1, 32766},
       {"U1:32767", "U3:32766", "U2:1"}},
  };
}

TEST(BoardTest, InsertionOrderOnEveryBoard) {
  struct BoardUnderTest {
    std::string name;
    std::function<void(TestUser&, std::int32_t)> set;
    std::function<std::vector<std::string>(const RankedBoards&)> rows;
  };
  const std::vector<BoardUnderTest> boards = {
      {"Calls",
       [](TestUser& u, std::int32_t v) {
         u.calls = static_cast<std::int16_t>(v);
       },
       [](const RankedBoards& b) { return Rows(b.calls); }},
      {"Messages", [](TestUser& u, std::int32_t v) { u.messages = v; },
       [](const RankedBoards& b) { return Rows(b.messages); }},
      {"Uploads", [](TestUser& u, std::int32_t v) { u.uploads = v; },
       [](const RankedBoards& b) { return Rows(b.uploads); }},
      {"Downloads", [](TestUser& u, std::int32_t v) { u.downloads = v; },
       [](const RankedBoards& b) { return Rows(b.downloads); }},
      {"Megs Uploaded", [](TestUser& u, std::int32_t v) { u.kbUploaded = v; },
       [](const RankedBoards& b) { return Rows(b.kbUploaded); }},
      {"Megs Downloaded",
       [](TestUser& u, std::int32_t v) { u.kbDownloaded = v; },
       [](const RankedBoards& b) { return Rows(b.kbDownloaded); }},
  };
  for (const BoardUnderTest& board : boards) {
    for (const OrderCase& c : OrderCases()) {
      SCOPED_TRACE(board.name + ": " + c.what);
      const RankedBoards got = OfferInOrder(c.values, board.set);
      EXPECT_EQ(board.rows(got), c.rows);
      // The other five boards saw only zeros and stay empty.
      for (const BoardUnderTest& other : boards) {
        if (other.name != board.name) {
          EXPECT_TRUE(other.rows(got).empty()) << other.name;
        }
      }
    }
  }
}

// The walk skips the name and the list for a user BeatsALastRow turns
// down, so it must say yes exactly when an offer changes some board: every
// field alike, at ties with the last row, at the ends of each field's
// range and on boards not yet full.
TEST(BoardTest, BeatsALastRowSaysWhetherAnOfferChangesABoard) {
  std::mt19937 random(20261225);
  constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
  // Mostly values near one another, so that ties with the last row and
  // near misses are common; now and then one at an end of the range.
  const auto value = [&random](std::int32_t low, std::int32_t high) {
    const std::int32_t ends[] = {low, high, 0, -1, 1};
    if (random() % 16 == 0) return ends[random() % 5];
    return static_cast<std::int32_t>(random() % 40) - 5;
  };
  // Empty boards: zero and below beat no row, one kilobyte does.
  const RankedBoards empty;
  EXPECT_FALSE(BeatsALastRow(empty, Record({.name = "ZERO"})));
  EXPECT_FALSE(BeatsALastRow(empty, Record({.name = "BELOW",
                                            .calls = -1,
                                            .uploads = kMin32,
                                            .downloads = -1,
                                            .kbUploaded = kMin32,
                                            .kbDownloaded = -1,
                                            .messages = -1})));
  EXPECT_TRUE(BeatsALastRow(empty, Record({.name = "ONE", .kbDownloaded = 1})));
  int taken = 0;
  int turnedDown = 0;
  for (int round = 0; round < 20; ++round) {
    RankedBoards boards;
    for (int i = 0; i < 2000; ++i) {
      const UserRecord record = Record({
          .name = "U" + std::to_string(i),
          .calls = static_cast<std::int16_t>(value(-32768, 32767)),
          .uploads = value(kMin32, kMax32),
          .downloads = value(kMin32, kMax32),
          .kbUploaded = value(kMin32, kMax32),
          .kbDownloaded = value(kMin32, kMax32),
          .messages = value(kMin32, kMax32),
      });
      const RankedBoards before = boards;
      const bool beats = BeatsALastRow(boards, record);
      OfferToBoards(boards, record, false);
      ASSERT_EQ(beats, boards != before) << "round " << round << ", user " << i;
      ++(beats ? taken : turnedDown);
    }
  }
  // Both answers were given often enough to mean something.
  EXPECT_GT(taken, 1000);
  EXPECT_GT(turnedDown, 10000);
}

TEST(BoardTest, EachBoardRanksItsOwnField) {
  RankedBoards boards;
  OfferToBoards(boards,
                Record({.name = "A",
                        .calls = 1,
                        .uploads = 3,
                        .downloads = 4,
                        .kbUploaded = 5,
                        .kbDownloaded = 6,
                        .messages = 2}),
                false);
  OfferToBoards(boards,
                Record({.name = "B",
                        .calls = 6,
                        .uploads = 4,
                        .downloads = 3,
                        .kbUploaded = 2,
                        .kbDownloaded = 1,
                        .messages = 5}),
                false);
  using Expected = std::vector<std::string>;
  EXPECT_EQ(Rows(boards.calls), (Expected{"B:6", "A:1"}));
  EXPECT_EQ(Rows(boards.messages), (Expected{"B:5", "A:2"}));
  EXPECT_EQ(Rows(boards.uploads), (Expected{"B:4", "A:3"}));
  EXPECT_EQ(Rows(boards.downloads), (Expected{"A:4", "B:3"}));
  EXPECT_EQ(Rows(boards.kbUploaded), (Expected{"A:5", "B:2"}));
  EXPECT_EQ(Rows(boards.kbDownloaded), (Expected{"A:6", "B:1"}));
}

TEST(BoardTest, CountsAreComparedAndKeptAtThirtyTwoBits) {
  // A count above 32767 ranks and stays as itself: cut to 16 bits, 65541
  // would be 5 and 65536 would be 0.
  const std::vector<OrderCase> cases = {
      {"40000 above 32767", {32767, 40000}, {"U2:40000", "U1:32767"}},
      {"65541 above 10", {10, 65541}, {"U2:65541", "U1:10"}},
      {"the largest and 65536",
       {-40000, 2147483647, 65536},
       {"U2:2147483647", "U3:65536"}},
      {"the smallest never placed", {-2147483647 - 1}, {}},
  };
  struct Field {
    std::string name;
    std::int32_t TestUser::*field;
    RankedBoard RankedBoards::*board;
  };
  const Field fields[] = {
      {"Messages", &TestUser::messages, &RankedBoards::messages},
      {"Uploads", &TestUser::uploads, &RankedBoards::uploads},
      {"Downloads", &TestUser::downloads, &RankedBoards::downloads},
  };
  for (const Field& f : fields) {
    for (const OrderCase& c : cases) {
      SCOPED_TRACE(f.name + ": " + c.what);
      const RankedBoards boards = OfferInOrder(
          c.values, [&f](TestUser& u, std::int32_t v) { u.*(f.field) = v; });
      EXPECT_EQ(Rows(boards.*(f.board)), c.rows);
    }
  }
}

TEST(BoardTest, KilobytesAreComparedAsExactReals) {
  // A 24-bit float would hold 2147483646 and 2147483647 alike and keep
  // them in file order.
  const std::vector<OrderCase> cases = {
      {"one apart near the top",
       {2147483646, 2147483647},
       {"U2:2147483647", "U1:2147483646"}},
      {"one apart above 2^24",
       {16777216, 16777217},
       {"U2:16777217", "U1:16777216"}},
      {"1 KB beats the empty row", {1}, {"U1:1"}},
      {"negative never placed", {-1, -2147483647 - 1, 0}, {}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RankedBoards up = OfferInOrder(
        c.values, [](TestUser& u, std::int32_t v) { u.kbUploaded = v; });
    EXPECT_EQ(Rows(up.kbUploaded), c.rows);
    const RankedBoards down = OfferInOrder(
        c.values, [](TestUser& u, std::int32_t v) { u.kbDownloaded = v; });
    EXPECT_EQ(Rows(down.kbDownloaded), c.rows);
  }
}

TEST(BoardTest, DisplayNameByNameMode) {
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  const std::string odd = "  lower case \xE1\xFF ";
  struct Case {
    std::string name;
    std::string alias;
    bool useAliases;
    std::string shown;
  };
  const Case cases[] = {
      {"John Doe", "Zmodem", false, "John Doe"},
      {"John Doe", "Zmodem", true, "Zmodem"},
      // No fallback either way.
      {"John Doe", "", true, ""},
      {"", "Zmodem", false, ""},
      {"John Doe", thirty + "45678", true, thirty},
      {thirty + "45678", "Zmodem", false, thirty},
      {thirty, thirty, true, thirty},
      // Bytes as they are: no trimming, no case change.
      {odd, "x", false, odd},
      {"x", odd, true, odd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " / " + c.alias);
    const UserRecord record = Record({.name = c.name, .alias = c.alias});
    RankedBoards boards;
    UserRecord counted = record;
    counted.calls = 1;
    OfferToBoards(boards, counted, c.useAliases);
    EXPECT_EQ(boards.calls[0].name, c.shown);
  }
}

TEST(BoardTest, AnEmptyAliasRanksWithAnEmptyName) {
  RankedBoards boards;
  OfferToBoards(boards, Record({.name = "LOW", .alias = "Low", .calls = 3}),
                true);
  OfferToBoards(boards,
                Record({.name = "HIGH",
                        .calls = 900,
                        .uploads = 9,
                        .downloads = 9,
                        .kbUploaded = 9,
                        .kbDownloaded = 9,
                        .messages = 9}),
                true);
  using Expected = std::vector<std::string>;
  EXPECT_EQ(Rows(boards.calls), (Expected{":900", "Low:3"}));
  EXPECT_EQ(Rows(boards.messages), Expected{":9"});
  EXPECT_EQ(Rows(boards.uploads), Expected{":9"});
  EXPECT_EQ(Rows(boards.downloads), Expected{":9"});
  EXPECT_EQ(Rows(boards.kbUploaded), Expected{":9"});
  EXPECT_EQ(Rows(boards.kbDownloaded), Expected{":9"});
}

}  // namespace
