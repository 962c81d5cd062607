#include "users/user_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "console/model_console.h"
#include "testing/lock_holder.h"
#include "testing/run_end_of.h"
#include "testing/scratch_dir.h"
#include "testing/screen_rows.h"
#include "testing/user_file_builder.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The model console with a clock that really waits, so that a second
// process can hold its lock while the program waits for it.  Each wait
// calls afterWait with the number of waits so far.
class SleepingConsole : public ModelConsole {
 public:
  void WaitMilliseconds(int n) override {
    ModelConsole::WaitMilliseconds(n);
    std::this_thread::sleep_for(milliseconds(n));
    ++waits_;
    if (afterWait) afterWait(waits_);
  }
  int waits() const { return waits_; }
  std::function<void(int)> afterWait;

 private:
  int waits_ = 0;
};

class UserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.Path("MWORK"));
    path_ = dir_.Path("MWORK/USERS.DAT");
    // The way the configuration file gives it: node 1's directory and the
    // DOS name below it.
    settings_.userFilePath = dir_.path() + "\\MWORK\\USERS.DAT";
  }

  UserFile Open(Console& console) { return OpenUserFile(console, settings_); }

  // The runtime errors expected below hold the path in two rows.
  ScratchDir dir_{"users", 0700, kEveryonesTmp};
  std::string path_;
  Settings settings_;
};

TEST_F(UserFileTest, CountsWholeRecordsOnly) {
  struct Case {
    std::size_t bytes;
    std::int32_t records;
  };
  for (const Case c : {Case{0, 0}, Case{255, 0}, Case{256, 1}, Case{1000, 3},
                       Case{2560, 10}}) {
    UserFileBuilder().AddRaw(std::string(c.bytes, 'u')).WriteTo(path_);
    ModelConsole console;
    EXPECT_EQ(Open(console).recordCount, c.records) << c.bytes << " bytes";
  }
}

TEST_F(UserFileTest, ReadsTheRecordItIsAskedFor) {
  // 1,000 bytes: three records and 232 bytes that are never read.
  UserFileBuilder()
      .Add({.name = "ANNA", .calls = 1})
      .Add({.name = "BOB", .alias = "Zmodem", .messages = 40000})
      .Add({.name = "CARL", .kbUploaded = 7})
      .AddRaw(std::string(232, 'x'))
      .WriteTo(path_);
  ModelConsole console;
  UserFile file = Open(console);
  ASSERT_EQ(file.recordCount, 3);
  UserRecord record;
  ReadUserRecord(console, file, 3, record);
  EXPECT_EQ(record.name, "CARL");
  EXPECT_EQ(record.kbUploaded, 7);
  ReadUserRecord(console, file, 2, record);
  EXPECT_EQ(record.name, "BOB");
  EXPECT_EQ(record.alias, "Zmodem");
  EXPECT_EQ(record.messages, 40000);
  EXPECT_EQ(record.kbUploaded, 0);
  ReadUserRecord(console, file, 1, record);
  EXPECT_EQ(record.name, "ANNA");
  EXPECT_EQ(record.alias, "");
  EXPECT_EQ(record.calls, 1);
}

// The configuration file names the file the DOS way; Linux has it in any
// letter case.
TEST_F(UserFileTest, FindsTheFileInAnyLetterCase) {
  std::filesystem::remove_all(dir_.Path("MWORK"));
  std::filesystem::create_directory(dir_.Path("mwork"));
  UserFileBuilder().Add({.name = "ANNA"}).WriteTo(dir_.Path("mwork/users.dat"));
  ModelConsole console;
  EXPECT_EQ(Open(console).recordCount, 1);
}

TEST_F(UserFileTest, FreeFileShowsDoneAloneOnItsLine) {
  UserFileBuilder().Add({.name = "ANNA"}).WriteTo(path_);
  SleepingConsole console;
  Open(console);
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.Text(), "Done.\n");
  EXPECT_EQ(screen.At(1, 1).colour, 13);
  EXPECT_EQ(screen.At(5, 1).colour, 13);
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 2);
  EXPECT_EQ(console.waits(), 0);
}

TEST_F(UserFileTest, WaitsWhileANodeHoldsTheFileThenGoesOn) {
  UserFileBuilder().Add({.name = "ANNA"}).Add({.name = "BOB"}).WriteTo(path_);
  LockHolder node(path_, LockKind::FlockExclusive);
  SleepingConsole console;
  // The node lets go after the program's third refusal.
  console.afterWait = [&node](int waits) {
    if (waits == 3) node.Release();
  };
  const Clock::time_point start = Clock::now();
  UserFile file = Open(console);
  const Clock::duration took = Clock::now() - start;

  EXPECT_EQ(file.recordCount, 2);
  EXPECT_EQ(console.waits(), 3);
  EXPECT_EQ(console.WaitedMilliseconds(), 1500);
  EXPECT_GE(took, milliseconds(1500));
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.Text(), "Waiting for file access...Done.\n");
  EXPECT_EQ(screen.At(1, 1).colour, 15);
  EXPECT_EQ(screen.At(26, 1).colour, 15);
  EXPECT_EQ(screen.At(27, 1).colour, 13);
  EXPECT_EQ(screen.At(31, 1).colour, 13);
  EXPECT_EQ(screen.CursorY(), 2);
}

TEST_F(UserFileTest, GivesUpWhenTheFileStaysLocked) {
  UserFileBuilder().Add({.name = "ANNA"}).WriteTo(path_);
  LockHolder node(path_, LockKind::RecordWrite);
  SleepingConsole console;
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(RunEndOf([&] { Open(console); }), 1);
  const Clock::duration took = Clock::now() - start;

  // The wait after the tenth refusal comes before the message.
  EXPECT_EQ(console.waits(), 10);
  EXPECT_EQ(console.WaitedMilliseconds(), 5000);
  EXPECT_GE(took, milliseconds(5000));
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.Text(), "Waiting for file access...Timed Out!\n");
  EXPECT_EQ(screen.At(26, 1).colour, 15);
  for (int x = 27; x <= 36; ++x) {
    EXPECT_EQ(screen.At(x, 1).colour, 11) << x;
    EXPECT_TRUE(screen.At(x, 1).blink) << x;
  }
  EXPECT_EQ(screen.At(37, 1).colour, 7);
  EXPECT_FALSE(screen.At(37, 1).blink);
  EXPECT_EQ(screen.Colour(), 7);
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 2);
}

TEST_F(UserFileTest, AnotherFailureAfterRefusalsIsFatalErrorTwoAtOnce) {
  UserFileBuilder().Add({.name = "ANNA"}).WriteTo(path_);
  LockHolder node(path_, LockKind::FlockExclusive);
  SleepingConsole console;
  // After the second refusal the name turns into a directory, so the
  // third attempt fails for another reason than a lock.
  const std::string path = path_;
  console.afterWait = [&node, path](int waits) {
    if (waits != 2) return;
    node.Release();
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
  };
  EXPECT_EQ(RunEndOf([&] { Open(console); }), 2);
  EXPECT_EQ(console.waits(), 2);
  // The report's banner continues the waiting line.
  const std::string text = console.screen().Text();
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "Waiting for file access...Vandrell");
  EXPECT_NE(text.find("Error Code 2."), std::string::npos) << text;
}

// Whatever is wrong with the name other than a lock ends the run with fatal
// error 2 at once.
TEST_F(UserFileTest, NoUsableFileIsFatalErrorTwoWithoutWaiting) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const std::string path = path_;
  const std::string dir = dir_.path();
  const Case cases[] = {
      {"missing file", [] {}},
      {"missing directory",
       [dir] { std::filesystem::remove_all(dir + "/MWORK"); }},
      {"directory of that name",
       [path] { std::filesystem::create_directory(path); }},
      {"FIFO of that name", [path] { ::mkfifo(path.c_str(), 0600); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_.Path("MWORK"));
    std::filesystem::create_directory(dir_.Path("MWORK"));
    c.arrange();
    SleepingConsole console;
    EXPECT_EQ(RunEndOf([&] { Open(console); }), 2);
    EXPECT_EQ(console.waits(), 0);
    const std::string text = console.screen().Text();
    EXPECT_NE(text.find("Error Code 2."), std::string::npos) << text;
    EXPECT_NE(text.find("Error reading USERS.DAT file"), std::string::npos);
    EXPECT_EQ(text.find("Waiting"), std::string::npos);
  }
}

TEST_F(UserFileTest, RecordsReadAheadInBlocksAreEachTheirOwn) {
  // Two and a half blocks' worth of records, with bytes after the last
  // that are never read: read in order, and again out of order, each is
  // the record asked for.
  const int count = 5 * RecordsAhead::kBlockRecords / 2;
  UserFileBuilder users;
  users.AddMany(count, [](int i) {
    return TestUser{.name = "USER " + std::to_string(i),
                    .calls = static_cast<std::int16_t>(i)};
  });
  users.AddRaw(std::string(100, 'x')).WriteTo(path_);
  ModelConsole console;
  UserFile file = Open(console);
  ASSERT_EQ(file.recordCount, count);
  UserRecord record;
  for (int n = 1; n <= count; ++n) {
    ReadUserRecord(console, file, n, record);
    ASSERT_EQ(record.name, "USER " + std::to_string(n));
    ASSERT_EQ(record.calls, n);
  }
  for (const int n :
       {count, 1, RecordsAhead::kBlockRecords + 1, 7, count - 1}) {
    ReadUserRecord(console, file, n, record);
    EXPECT_EQ(record.name, "USER " + std::to_string(n));
  }
}

TEST_F(UserFileTest, FileThatShrinksDuringTheRunIsRuntimeErrorHundred) {
  UserFileBuilder()
      .Add({.name = "ANNA"})
      .Add({.name = "BOB"})
      .Add({.name = "CARL"})
      .WriteTo(path_);
  ModelConsole console;
  UserFile file = Open(console);
  ASSERT_EQ(file.recordCount, 3);
  // Cut after the count is taken and before the records are read (read
  // ahead, in a block, they would be read already).
  ASSERT_EQ(::truncate(path_.c_str(), 300), 0);
  UserRecord record;
  ReadUserRecord(console, file, 1, record);
  EXPECT_EQ(record.name, "ANNA");
  console.ClearScreen();

  EXPECT_EQ(RunEndOf([&] { ReadUserRecord(console, file, 2, record); }), 100);
  EXPECT_EQ(ScreenLine(console.screen(), 1, 2),
            "Runtime error 100: reading record 2 of " + path_ +
                ": the file ends before the record does.");
  EXPECT_EQ(console.screen().At(1, 1).colour, 7);
}

TEST_F(UserFileTest, FailedReadEndsTheRunWithItsNumber) {
  UserFile file;
  file.file = FileHandle(::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY));
  file.path = dir_.path();
  file.recordCount = 1;
  ModelConsole console;
  UserRecord record;
  EXPECT_EQ(RunEndOf([&] { ReadUserRecord(console, file, 1, record); }),
            EISDIR);
  EXPECT_EQ(ScreenLine(console.screen(), 1, 2),
            "Runtime error 21: reading record 1 of " + dir_.path() +
                ": Is a directory.");
}

// The warning of a file that looks like no user file says how many
// records it judged: all of them, or, where SPACE ended the walk, those
// read so far out of the file's own.
TEST(UserFileWarningsTest, ARecordCountIsThoseJudgedOfTheFilesOwn) {
  const std::string looks =
      "the user file does not look like a TriBBS user file: ";
  const struct {
    std::int64_t length;
    std::int32_t judged;
    std::string says;
  } cases[] = {
      {256, 1, "its one record does not hold "},
      {768, 3, "none of its 3 records holds "},
      {768, 1, "the one record read of its 3 does not hold "},
      {1024, 2, "none of the 2 records read of its 4 holds "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(UserFileWarnings(c.length, c.judged, false),
              std::vector<std::string>{looks + c.says + kUsersRecordWords});
    EXPECT_TRUE(UserFileWarnings(c.length, c.judged, true).empty());
  }
}

}  // namespace
