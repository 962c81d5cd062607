// Whole runs of the real program over small BBS trees: the bulletin it
// leaves, the exit code, and what the operator is shown.  Headless runs
// show their final screen on standard output when they fail.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bulletin/expected_bulletin.h"
#include "testing/child_process.h"
#include "testing/pty_session.h"
#include "testing/user_file_builder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// The console rows of text, each ended by LF, as the screen shows them:
// `text` cut into rows of 80 columns.
std::string Wrapped(const std::string& text) {
  std::string rows;
  for (std::size_t at = 0; at < text.size(); at += 80) {
    rows += text.substr(at, 80) + "\n";
  }
  return rows;
}

// The progress screen after a walk over `count` records that ended
// normally, as plain text from its banner to the statistics line.
std::string FinishedProgressText(int count) {
  char progress[64];
  std::snprintf(progress, sizeof progress,
                "Processing User Number %5d of %5d...Done.", count, count);
  return std::string("Vandrell v2.0\n\n") + progress +
         "\nProcessing User Statistics...Done.\n";
}

const std::string kOldBulletin = "@X0Fyesterday's bulletin\r\n@MOREON@";

// A BBS tree of its own for each test: the configuration file VANDRELL.CFG,
// the user file node1/MWORK/USERS.DAT and the bulletin text/TOP15.BBS, all
// below one temporary directory that the program runs in.
class RunProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vandrell-bulletin-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Open to every user: some runs drop their privileges.
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    fs::create_directories(dir_ + "/node1/MWORK");
    fs::create_directories(dir_ + "/text");
    WriteConfig();
  }
  void TearDown() override {
    ::chmod((dir_ + "/text").c_str(), 0755);
    fs::remove_all(dir_);
  }

  // Lines 1 to 10 as a sysop would write them; the bulletin's line 4 is
  // given DOS-style, the directory "text" in capitals.
  void WriteConfig(const std::string& bulletinLine = "TEXT\\top15",
                   const std::string& exclusions = "") {
    WriteFile(dir_ + "/VANDRELL.CFG",
              "node1\r\nskipped\r\nTest BBS\r\n" + bulletinLine +
                  "\r\nR\r\n@X0B\r\n@X0F\r\n@X0A\r\n@X0E\r\n0\r\n" +
                  exclusions);
  }
  void WriteUsers(const UserFileBuilder& users) {
    ASSERT_TRUE(users.WriteTo(dir_ + "/node1/MWORK/USERS.DAT"));
  }
  ProgramRun Run() const { return {VANDRELL_BINARY, {"vandrell"}, dir_}; }
  std::string BulletinFile() const { return dir_ + "/text/TOP15.BBS"; }
  std::vector<std::string> Entries(const std::string& dir) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

// The one user of the one-record file, and the bulletin that shows it.
const TestUser kOnlyUser{.name = "ANNA-KATHARINA BERGMANN",
                         .alias = "Night Owl",
                         .securityLevel = 20,
                         .calls = 7,
                         .uploads = 2,
                         .downloads = 3,
                         .kbUploaded = 2500,
                         .kbDownloaded = 1050,
                         .messages = 12};

std::string OnlyUserBulletin() {
  // Real names, cut to their first 17 characters.
  const std::string name = "ANNA-KATHARINA BE";
  std::vector<std::string> lines = ExpectedEmptyLines();
  lines[5] =
      ExpectedBoardRow({name, "    7"}, {name, "    2"}, {name, "    3"});
  lines[27] =
      ExpectedBoardRow({name, "   12"}, {name, "  2.5"}, {name, "  1.0"});
  return Joined(lines);
}

TEST_F(RunProcessTest, OneRecordGivesTheExactBulletinAndNothingOnTheOutput) {
  WriteUsers(UserFileBuilder().Add(kOnlyUser));
  const ProcessResult result = RunHeadless(Run());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(HexDiff(OnlyUserBulletin(), ReadFile(BulletinFile())), "");
  EXPECT_EQ(Entries(dir_ + "/text"), std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(RunProcessTest, OldBulletinIsReplacedWholeAndKeepsItsMode) {
  WriteUsers(UserFileBuilder().Add(kOnlyUser));
  // Longer than the new one, so that nothing of it may be left at the end.
  WriteFile(BulletinFile(), std::string(9000, 'x'));
  ASSERT_EQ(::chmod(BulletinFile().c_str(), 0640), 0);
  const ProcessResult result = RunHeadless(Run());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(HexDiff(OnlyUserBulletin(), ReadFile(BulletinFile())), "");
  struct stat info {};
  ASSERT_EQ(::stat(BulletinFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Entries(dir_ + "/text"), std::vector<std::string>{"TOP15.BBS"});
}

// The final screen after fatal error 5 for the bulletin path `shown`: the
// report follows "Creating ", the path and "..." on the same row.
std::string NotCreatedScreen(const std::string& shown) {
  return FinishedProgressText(1) + "Creating " + shown +
         "...Vandrell\n"
         "Error Code 5.\n"
         "Error creating " +
         shown +
         ".\n"
         "Please make sure that Line 4 of your configuration file\n"
         "specifies the correct path to the bullet you would like\n"
         "to make.\n";
}

TEST_F(RunProcessTest, BulletinThatCannotBeCreatedIsFatalErrorFive) {
  struct Case {
    std::string what;
    std::string bulletinLine;
    std::string shown;
  };
  const Case cases[] = {
      {"no such directory", "missing\\top15", "MISSING\\TOP15.BBS"},
      {"a read-only bulletin, even to root", "text\\top15", "TEXT\\TOP15.BBS"},
      {"a directory of that name", "text\\old", "TEXT\\OLD.BBS"},
  };
  WriteUsers(UserFileBuilder().Add(kOnlyUser));
  WriteFile(BulletinFile(), kOldBulletin);
  ASSERT_EQ(::chmod(BulletinFile().c_str(), 0444), 0);
  fs::create_directory(dir_ + "/text/OLD.BBS");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteConfig(c.bulletinLine);
    const ProcessResult result = RunHeadless(Run());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardOutput, NotCreatedScreen(c.shown));
    EXPECT_EQ(result.standardError, "");
  }
  EXPECT_EQ(ReadFile(BulletinFile()), kOldBulletin);
  EXPECT_EQ(Entries(dir_ + "/text"),
            (std::vector<std::string>{"OLD.BBS", "TOP15.BBS"}));
  EXPECT_TRUE(fs::is_empty(dir_ + "/text/OLD.BBS"));
  EXPECT_EQ(Entries(dir_),
            (std::vector<std::string>{"VANDRELL.CFG", "node1", "text"}));
}

// Runs the program headless as a user without privileges: as root it
// drops to nobody first, since root may write where the mode bits say no.
// Standard output goes to `output`.
int RunUnprivileged(const ProgramRun& run, const std::string& output) {
  const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) return -1;
  const bool root = ::geteuid() == 0;
  const pid_t pid = SpawnProgram(run, [&] {
    ::setsid();
    const int devNull = ::open("/dev/null", O_RDONLY);
    ::dup2(devNull, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    constexpr uid_t kNobody = 65534;
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                 ::setuid(kNobody) != 0)) {
      ::_exit(125);
    }
  });
  ::close(out);
  if (pid < 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end in time";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ExitCodeOf(status);
}

TEST_F(RunProcessTest, ReadOnlyDirectoryTakesNoNewBulletinButAWritableOne) {
  WriteUsers(UserFileBuilder().Add(kOnlyUser));
  const std::string output = dir_ + "/output";
  ASSERT_EQ(::chmod((dir_ + "/text").c_str(), 0555), 0);

  // No bulletin yet: nothing can be created there.
  EXPECT_EQ(RunUnprivileged(Run(), output), 2);
  EXPECT_EQ(ReadFile(output), NotCreatedScreen("TEXT\\TOP15.BBS"));
  EXPECT_TRUE(fs::is_empty(dir_ + "/text"));

  // A bulletin anyone may write: no temporary file can be made beside it,
  // so it is written in place.
  ASSERT_EQ(::chmod((dir_ + "/text").c_str(), 0755), 0);
  WriteFile(BulletinFile(), kOldBulletin);
  ASSERT_EQ(::chmod(BulletinFile().c_str(), 0666), 0);
  ASSERT_EQ(::chmod((dir_ + "/text").c_str(), 0555), 0);
  EXPECT_EQ(RunUnprivileged(Run(), output), 0);
  EXPECT_EQ(ReadFile(output), "");
  EXPECT_EQ(HexDiff(OnlyUserBulletin(), ReadFile(BulletinFile())), "");
  EXPECT_EQ(Entries(dir_ + "/text"), std::vector<std::string>{"TOP15.BBS"});
}

// A disk of 64 KiB mounted at `dir`, in a mount namespace of this test's
// own that the program under test inherits.  Needs root.
bool MountSmallDisk(const std::string& dir) {
  static const bool isolated =
      ::unshare(CLONE_NEWNS) == 0 &&
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return isolated &&
         ::mount("vandrell", dir.c_str(), "tmpfs", 0, "size=64k,mode=755") == 0;
}

TEST_F(RunProcessTest, FullDiskIsRuntimeFailure101AndKeepsTheOldBulletin) {
  if (!MountSmallDisk(dir_ + "/text")) {
    GTEST_SKIP() << "cannot mount a small disk here";
  }
  WriteUsers(UserFileBuilder().Add(kOnlyUser));
  WriteFile(BulletinFile(), kOldBulletin);
  {
    std::ofstream filler(dir_ + "/text/FILLER", std::ios::binary);
    const std::string block(4096, 'x');
    for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
  }
  const ProcessResult result = RunHeadless(Run());
  const std::string left = ReadFile(BulletinFile());
  const std::vector<std::string> entries = Entries(dir_ + "/text");
  ::umount2((dir_ + "/text").c_str(), MNT_DETACH);

  EXPECT_EQ(result.exitCode, 101);
  EXPECT_EQ(left, kOldBulletin);
  EXPECT_EQ(entries, (std::vector<std::string>{"FILLER", "TOP15.BBS"}));
  EXPECT_EQ(result.standardOutput,
            FinishedProgressText(1) +
                Wrapped("Creating TEXT\\TOP15.BBS...Runtime error 101: "
                        "writing text/TOP15.BBS: No space left on device."));
  EXPECT_EQ(result.standardError, "");
}

// A whole run over the demo BBS: every user read, the sysop and the guest
// left out, and every value within its field, so the file has the size of
// a bulletin without overlong values.
TEST_F(RunProcessTest, DemoBbsGivesAFullBulletin) {
  const std::string demoUsers =
      fs::path(VANDRELL_BINARY).parent_path().string() +
      "/demo/node1/MWORK/USERS.DAT";
  ASSERT_TRUE(fs::exists(demoUsers)) << "the demo_bbs target makes it";
  fs::copy_file(demoUsers, dir_ + "/node1/MWORK/USERS.DAT");
  fs::copy_file(std::string(VANDRELL_SOURCE_DIR) + "/examples/demo.cfg",
                dir_ + "/demo.cfg");
  const ProcessResult result = RunHeadless({VANDRELL_BINARY, {"DEMO"}, dir_});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.standardOutput, "");
  const std::string bulletin = ReadFile(dir_ + "/TOP15.BBS");
  EXPECT_EQ(bulletin.size(), 4481u);
  for (const std::string left : {"The Sysop", "Guest"}) {
    EXPECT_EQ(bulletin.find(left), std::string::npos) << left;
  }
}

}  // namespace
