#include "platform/dos_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/path_walk.h"
#include "testing/scratch_dir.h"

namespace {

// The Linux path of the existing entry of any kind that `dosPath` names,
// as WalkPath spells it, or nullopt when nothing has that name.
std::optional<std::string> ExistingEntry(const std::string& dosPath) {
  const WalkedPath walked = WalkPath(dosPath, PathSyntax::Dos, PathUse::Look);
  if (walked.missing()) return std::nullopt;
  return walked.spelled;
}

// The path of the file that the bulletin's name `dosPath` replaces, or
// nullopt when there is none to be had.
std::optional<std::string> TargetPath(const std::string& dosPath) {
  const WalkedPath target =
      WalkPath(dosPath, PathSyntax::Dos, PathUse::Replace);
  if (!target.ended()) return std::nullopt;
  return target.path;
}

// A temporary tree of mixed-case names, as a Linux sysop's BBS might have:
//   tribbs/node1/mwork/users.dat
//   tribbs/text/top15.bbs
//   tribbs/text/Top15.Txt
//   case/DATA case/Data case/data        (three directories)
//   case/Sub (a file)  case/sub/x        (the file sorts first)
//   odd/a*b  odd/q?  odd/\x8E.TXT        (CP437 A-umlaut, upper case)
//   odd/dangling -> nowhere
//   C:/x                                  (a directory really named "C:")
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"tribbs", "tribbs/node1", "tribbs/node1/mwork",
                            "tribbs/text", "case", "case/DATA", "case/Data",
                            "case/data", "case/sub", "odd", "C:", "C:/x"}) {
      ASSERT_EQ(::mkdir(root_.Path(dir).c_str(), 0755), 0) << dir;
    }
    for (const char* file :
         {"tribbs/node1/mwork/users.dat", "case/Sub", "case/sub/x",
          "tribbs/text/top15.bbs", "tribbs/text/Top15.Txt", "odd/a*b", "odd/q?",
          "odd/\x8E.TXT"}) {
      const int fd = ::open(root_.Path(file).c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0) << file;
      ::close(fd);
    }
    ASSERT_EQ(::symlink("nowhere", root_.Path("odd/dangling").c_str()), 0);
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
  }
  void TearDown() override { ASSERT_EQ(::chdir(oldCwd_.c_str()), 0); }

  ScratchDir root_{"dos"};
  std::string oldCwd_;
};

struct Case {
  std::string dosPath;                  // appended to the tree's root
  std::optional<std::string> expected;  // likewise; nullopt: no entry
};

TEST_F(DosPathTest, FindsExistingEntriesIgnoringTheCaseOfAsciiLetters) {
  const std::vector<Case> cases = {
      {"/tribbs/node1/mwork/users.dat", "/tribbs/node1/mwork/users.dat"},
      {"\\TRIBBS\\NODE1\\MWORK\\USERS.DAT", "/tribbs/node1/mwork/users.dat"},
      {"/tribbs\\Node1/MWORK\\users.DAT", "/tribbs/node1/mwork/users.dat"},
      {"//tribbs\\\\node1//\\mwork/users.dat", "/tribbs/node1/mwork/users.dat"},
      {"/TRIBBS/NODE1/", "/tribbs/node1"},
      {"/TRIBBS/TEXT/TOP15.TXT", "/tribbs/text/Top15.Txt"},
      // An exact name wins; otherwise the first match in byte order.
      {"/case/data", "/case/data"},
      {"/case/Data", "/case/Data"},
      {"/case/dAtA", "/case/DATA"},
      // The first match is taken even when the path cannot go on through
      // it: Sub (a file) sorts before sub.
      {"/case/SUB", "/case/Sub"},
      {"/case/SUB/X", std::nullopt},
      {"/case/sub/X", "/case/sub/x"},
      // Only a-z fold: CP437 letters above 0x7F stay as they are.
      {"/odd/\x8E.txt", "/odd/\x8E.TXT"},
      {"/odd/\x84.TXT", std::nullopt},
      // No wildcards.
      {"/ODD/A*B", "/odd/a*b"},
      {"/odd/a?b", std::nullopt},
      {"/odd/*", std::nullopt},
      {"/odd/Q?", "/odd/q?"},
      // Any kind of entry counts, a dangling symbolic link too.
      {"/ODD/DANGLING", "/odd/dangling"},
      {"/tribbs/text/top15", std::nullopt},
      {"/tribbs/text/top15.bbs/x", std::nullopt},
      {"/tribbs/node1/mwork/users.dat\\", "/tribbs/node1/mwork/users.dat"},
      {std::string("/tribbs/text/top15.bbs\0junk", 27), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosPath);
    const std::optional<std::string> expected =
        c.expected ? std::optional<std::string>(root_.path() + *c.expected)
                   : std::nullopt;
    EXPECT_EQ(ExistingEntry(root_.path() + c.dosPath), expected);
  }
}

TEST_F(DosPathTest, RelativePathsStartAtTheWorkingDirectory) {
  ASSERT_EQ(::chdir(root_.path().c_str()), 0);
  const std::vector<Case> cases = {
      {"TRIBBS\\NODE1\\MWORK\\USERS.DAT", "tribbs/node1/mwork/users.dat"},
      {"tribbs/text/top15.bbs", "tribbs/text/top15.bbs"},
      {"CASE\\..\\TRIBBS", "case/../tribbs"},
      {".\\odd\\A*B", "./odd/a*b"},
      // A drive letter means nothing here, even beside a directory "C:".
      {"C:\\X", std::nullopt},
      {"c:x", std::nullopt},
      {"C:", std::nullopt},
      {"", std::nullopt},
      {"missing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosPath);
    EXPECT_EQ(ExistingEntry(c.dosPath), c.expected);
  }
  EXPECT_EQ(ExistingEntry("\\"), "/");
  EXPECT_EQ(ExistingEntry("/"), "/");
}

TEST_F(DosPathTest, UpperCasedAbsolutePathFindsTheTree) {
  std::string upper = root_.Path("TRIBBS/NODE1/MWORK/USERS.DAT");
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  EXPECT_EQ(ExistingEntry(upper), root_.Path("tribbs/node1/mwork/users.dat"));
}

TEST_F(DosPathTest, CreatesNewFilesAsNamedAndReplacesExistingOnes) {
  const std::vector<Case> cases = {
      // A new file keeps its last component exactly as written.
      {"\\TRIBBS\\TEXT\\NEW15.BBS", "/tribbs/text/NEW15.BBS"},
      {"/tribbs/TEXT/new15.bbs", "/tribbs/text/new15.bbs"},
      {"/TRIBBS/TEXT/A?*.BBS", "/tribbs/text/A?*.BBS"},
      // An existing file matching ignoring case is the one replaced.
      {"\\TRIBBS\\TEXT\\TOP15.BBS", "/tribbs/text/top15.bbs"},
      // A dangling link leads to the file it names.
      {"/ODD/DANGLING", "/odd/nowhere"},
      // The directory must exist, and be one.
      {"/TRIBBS/NOWHERE/TOP15.BBS", std::nullopt},
      {"/tribbs/text/top15.bbs/TOP15.BBS", std::nullopt},
      {"/case/Sub/NEW", std::nullopt},
      {std::string("/tribbs/text/NEW\0.BBS", 21), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosPath);
    const std::optional<std::string> expected =
        c.expected ? std::optional<std::string>(root_.path() + *c.expected)
                   : std::nullopt;
    EXPECT_EQ(TargetPath(root_.path() + c.dosPath), expected);
  }
}

TEST_F(DosPathTest, CreatesRelativeToTheWorkingDirectory) {
  ASSERT_EQ(::chdir(root_.Path("tribbs").c_str()), 0);
  EXPECT_EQ(TargetPath("TOP15.BBS"), "TOP15.BBS");
  EXPECT_EQ(TargetPath("TEXT\\TOP15.BBS"), "text/top15.bbs");
  EXPECT_EQ(TargetPath("C:\\TEXT\\TOP15.BBS"), std::nullopt);
  EXPECT_EQ(TargetPath(""), std::nullopt);
  EXPECT_EQ(TargetPath("\\"), std::nullopt);
}

}  // namespace

TEST(DosShortNameTest, OnlyTheFormEmulatorsGiveLooksLikeAShortName) {
  const std::pair<const char*, bool> cases[] = {
      {"TRIBBS~1", true},    {"PROGRA~12", false},   {"TEXTFI~1.BBS", true},
      {"A~9.TXT", true},     {"~1", false},          {"TRIBBS~", false},
      {"TRI~BBS", false},    {"FILE~1.HTML", false}, {"TRIBBS", false},
      {"LONGNAME~1", false}, {"NODE~1X", false},
  };
  for (const auto& [name, shortName] : cases) {
    EXPECT_EQ(LooksLikeShortName(name), shortName) << name;
  }
}
