#include "ranking/ranking.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "config/config_reading.h"
#include "console/model_console.h"
#include "testing/config_text.h"
#include "testing/scratch_dir.h"
#include "testing/user_file_builder.h"
#include "users/user_file.h"

namespace {

// Every user the ranking tells of, as it tells it.
struct Told : LeftOutObserver {
  struct LeftOutUser {
    std::int32_t record;
    std::string name;
    LeftOutBy by;
    bool listed;
    bool operator==(const LeftOutUser&) const = default;
  };
  void LeftOut(std::int32_t record, const UserRecord& user, LeftOutBy by,
               const ListEntries& entries) override {
    users.push_back({record, std::string(user.name.view()), by, entries.any()});
  }
  std::vector<LeftOutUser> users;
};

class RankingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.Path("MWORK"));
    settings_.userFilePath = dir_.path() + "\\MWORK\\USERS.DAT";
    settings_.securityThreshold = 100;
  }

  // The boards a walk over `users` ranks with the list `list`, told to
  // `observer`.
  RankedBoards WalkOver(const UserFileBuilder& users,
                        const ConfigReading& reading,
                        LeftOutObserver* observer) {
    users.WriteTo(dir_.Path("MWORK/USERS.DAT"));
    ModelConsole console;
    UserFile file = OpenUserFile(console, settings_);
    Ranking ranking(console, settings_, reading, observer);
    for (std::int32_t n = 1; n <= file.recordCount; ++n) {
      ranking.Take(n, ReadUserRecordBytes(console, file, n));
    }
    return ranking.boards();
  }

  ScratchDir dir_{"walk"};
  Settings settings_;
};

// The ranking --check makes, with an observer, judges every user and ranks
// the boards exactly as the run's, which passes most users over unlooked
// at; and it tells of each user left out, and only of those.
TEST_F(RankingTest, TheObservedRankingIsTheRunsAndTellsWhoIsLeftOut) {
  const std::string names[] = {"ANNA",  "BOB", "GUEST", "Guest  ok",
                               "SYSOP", "IVY", ""};
  std::mt19937 random(28);
  UserFileBuilder users;
  std::vector<TestUser> made;
  for (int i = 0; i < 3000; ++i) {
    TestUser user{.name = names[random() % std::size(names)],
                  .securityLevel = static_cast<std::int16_t>(random() % 200),
                  .calls = static_cast<std::int16_t>(random() % 5000),
                  .messages = static_cast<std::int32_t>(random() % 900)};
    made.push_back(user);
    users.Add(user);
  }
  const ConfigReading reading =
      ReadConfigBytes(ConfigText{.list = "guest\r\nBob\r\n"}.Text());
  Told told;
  const RankedBoards run = WalkOver(users, reading, nullptr);
  const RankedBoards check = WalkOver(users, reading, &told);
  EXPECT_TRUE(check == run);

  std::vector<Told::LeftOutUser> expected;
  for (std::size_t i = 0; i < made.size(); ++i) {
    const std::string match = MakeMatchText(made[i].name);
    const bool listed = match == "GUEST" || match == "BOB";
    const auto record = static_cast<std::int32_t>(i + 1);
    if (made[i].securityLevel >= 100) {
      expected.push_back({record, made[i].name, LeftOutBy::Level, listed});
    } else if (listed) {
      expected.push_back({record, made[i].name, LeftOutBy::Name, true});
    }
  }
  EXPECT_EQ(told.users, expected);
}

}  // namespace
