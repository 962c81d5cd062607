// The boards' JSON in memory: the time it was made, and boards without a
// user.  Whole runs of vandrell --json are in run/boards_json_test.cc.
#include "bulletin/boards_json.h"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/boards_schema.h"

namespace {

TEST(BoardsJsonTest, MadeIsUtcToTheSecond) {
  using std::chrono::seconds;
  using std::chrono::system_clock;
  // 951782400 falls on the leap day of a century year divisible by 400, and 4102444799 is past
  // 2147483647, the largest signed 32-bit count of seconds. The last two cases tell flooring from
  // cutting the fraction off: one millisecond before 1970 would become 1970-01-01T00:00:00Z if the
  // conversion rounded toward zero.
  const std::pair<system_clock::time_point, const char*> cases[] = {
      {system_clock::from_time_t(0), "1970-01-01T00:00:00Z"},
      {system_clock::from_time_t(951782400), "2000-02-29T00:00:00Z"},
      {system_clock::from_time_t(1709251199), "2024-02-29T23:59:59Z"},
      {system_clock::from_time_t(4102444799), "2099-12-31T23:59:59Z"},
      // A moment is given the second it falls in, also before 1970.
      {system_clock::from_time_t(1800000000) + std::chrono::milliseconds(999),
       "2027-01-15T08:00:00Z"},
      {system_clock::from_time_t(0) - std::chrono::milliseconds(1),
       "1969-12-31T23:59:59Z"},
  };
  for (const auto& [time, text] : cases) EXPECT_EQ(Iso8601Utc(time), text);
}

TEST(BoardsJsonTest, BoardsWithoutUsersHaveNoRows) {
  // With no ranked users each board keeps its key and heading and an empty "rows", unlike the
  // bulletin, which prints fifteen rows a board even when nobody is on them.
  const std::string json = BoardsJson(
      {std::chrono::system_clock::from_time_t(1800000000), 0, 0, false},
      RankedBoards{}, Boards{});
  // An empty string means no violations. The exact comparison below adds what belongs to the text
  // alone, such as indentation and the final line break.
  EXPECT_EQ(BoardsSchemaViolations(json), "");
  EXPECT_EQ(json, R"({
  "program": "vandrell",
  "version": "2.0",
  "made": "2027-01-15T08:00:00Z",
  "recordsInFile": 0,
  "recordsRead": 0,
  "names": "realNames",
  "boards": [
    {
      "key": "calls",
      "heading": "Calls",
      "rows": []
    },
    {
      "key": "uploads",
      "heading": "Uploads",
      "rows": []
    },
    {
      "key": "downloads",
      "heading": "Downloads",
      "rows": []
    },
    {
      "key": "messages",
      "heading": "Messages",
      "rows": []
    },
    {
      "key": "megabytesUp",
      "heading": "Megs Uploaded",
      "rows": []
    },
    {
      "key": "megabytesDown",
      "heading": "Megs Downloaded",
      "rows": []
    }
  ]
}
)");
}

}  // namespace
