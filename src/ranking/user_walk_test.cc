#include "ranking/user_walk.h"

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

namespace {

// The walk with nothing around it.
struct Unwatched {
  void Before(std::int32_t) {}
  bool After() { return false; }
};

// Every user the walk tells of, as it tells it.
struct Told : LeftOutObserver {
  struct LeftOutUser {
    std::int32_t record;
    std::string name;
    LeftOutBy by;
    bool listed;
    bool operator==(const LeftOutUser&) const = default;
  };
  void LeftOut(std::int32_t record, const UserRecord& user, LeftOutBy by,
               std::size_t entry) override {
    users.push_back({record, std::string(user.name.view()), by,
                     entry != ExclusionList::kNoEntry});
  }
  std::vector<LeftOutUser> users;
};

class UserWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.Path("MWORK"));
    settings_.userFilePath = dir_.path() + "\\MWORK\\USERS.DAT";
    settings_.securityThreshold = 100;
  }

  // The walk over `users` with the list `list`, told to `observer`.
  Walk WalkOver(const UserFileBuilder& users, const ConfigReading& reading,
                LeftOutObserver* observer) {
    users.WriteTo(dir_.Path("MWORK/USERS.DAT"));
    ModelConsole console;
    UserFile file = OpenUserFile(console, settings_);
    ExclusionList list(reading);
    Unwatched pass;
    return WalkUserFile(console, settings_, list, file, pass, observer);
  }

  ScratchDir dir_{"walk"};
  Settings settings_;
};

// The walk --check makes, with an observer, judges every user and ranks
// the boards exactly as the run's, which passes most users over unlooked
// at; and it tells of each user left out, and only of those.
TEST_F(UserWalkTest, TheObservedWalkRanksAsTheRunsAndTellsWhoIsLeftOut) {
  const std::string names[] = {"ANNA", "BOB", "GUEST", "Guest  ok", "SYSOP",
                               "IVY", ""};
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
  const Walk run = WalkOver(users, reading, nullptr);
  const Walk check = WalkOver(users, reading, &told);
  EXPECT_EQ(check.recordsRead, run.recordsRead);
  EXPECT_TRUE(check.boards == run.boards);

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
