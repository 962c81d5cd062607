// The run beside other users: a bulletin directory that everyone may write
// (sticky, as /tmp is), where another local user may plant links and
// files, run as root as a careless sysop would.  Whatever is planted, the
// run never writes anything but the bulletin.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/expected_bulletin.h"
#include "testing/fault_injection.h"
#include "testing/headless_run.h"
#include "testing/planted_link.h"
#include "testing/scratch_dir.h"
#include "testing/screen_rows.h"
#include "testing/user_file_builder.h"

namespace {

// The owner of the file an attacker is after: neither the runner nor the
// attacker.
constexpr uid_t kVictim = 4321;
const std::string kVictimBytes = "root:x:0:0:the victim's own bytes\n";

class SharedDirectoryRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "needs root, to be run as root beside another user";
    }
    bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
    ASSERT_EQ(::chmod(bbs_.TextDir().c_str(), 01777), 0);
    WriteFile(victim_, kVictimBytes, 0640);
    ASSERT_EQ(::chown(victim_.c_str(), kVictim, kVictim), 0);
    victimBefore_ = StatOf(victim_);
  }

  static struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
  }

  // The victim is byte for byte, and in every other way, as it was.
  void ExpectVictimUntouched() const {
    EXPECT_EQ(ReadFile(victim_), kVictimBytes);
    const struct stat now = StatOf(victim_);
    EXPECT_EQ(now.st_ino, victimBefore_.st_ino);
    EXPECT_EQ(now.st_mode, victimBefore_.st_mode);
    EXPECT_EQ(now.st_uid, kVictim);
    EXPECT_EQ(now.st_mtim.tv_sec, victimBefore_.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, victimBefore_.st_mtim.tv_nsec);
    EXPECT_EQ(EntriesOf(elsewhere_.path()), std::vector<std::string>{"victim"});
  }

  BbsTree bbs_{"shared", 0755, kEveryonesTmp};
  ScratchDir elsewhere_{"victim", 0755, kEveryonesTmp};
  const std::string victim_ = elsewhere_.Path("victim");
  struct stat victimBefore_ {};
};

std::string BulletinOfAnna() {
  std::vector<std::string> lines = ExpectedEmptyLines();
  lines[5] = ExpectedBoardRow({"ANNA", "   12"}, {"", "    0"}, {"", "    0"});
  return Joined(lines);
}

TEST_F(SharedDirectoryRunTest, AnotherUsersLinkNeverLeadsTheRunAstray) {
  // 'nobody' plants a link to another user's file where the bulletin is
  // to go; the machine's fs.protected_symlinks, whatever it is, does not
  // matter.  At the bulletin's own name the bulletin cannot be made; at a
  // name that differs only in case the link is not taken for the bulletin.
  struct Case {
    const char* what;
    const char* planted;
    int exitCode;
  };
  const Case cases[] = {
      {"at the bulletin's name", "TOP15.BBS", 2},
      {"at the name in lower case", "top15.bbs", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string link = bbs_.TextDir() + "/" + c.planted;
    ASSERT_NO_FATAL_FAILURE(PlantLinkAsNobody(victim_, link));

    const ProcessResult result = RunHeadless(bbs_.Run());
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.standardError,
              c.exitCode == 0
                  ? ""
                  : "vandrell: cannot create the bulletin: " + link +
                        " is a link of user nobody in " + bbs_.TextDir() +
                        ", a sticky directory every user may write: make "
                        "the link yours (chown -h) or name the file "
                        "itself\n");
    ExpectVictimUntouched();
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    if (c.exitCode == 2) {
      EXPECT_TRUE(result.standardOutput.ends_with(kBulletinNotCreatedReport))
          << result.standardOutput;
      EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{c.planted});
    } else {
      EXPECT_EQ(result.standardOutput, "");
      EXPECT_EQ(HexDiff(BulletinOfAnna(), ReadFile(bbs_.BulletinPath())), "");
      EXPECT_EQ(EntriesOf(bbs_.TextDir()),
                (std::vector<std::string>{"TOP15.BBS", c.planted}));
    }
    ::unlink(link.c_str());
    ::unlink(bbs_.BulletinPath().c_str());
  }
}

TEST_F(SharedDirectoryRunTest, AnotherUsersEntryInCapitalsIsNotTakenForOurs) {
  // Line 4 says TEXT\top15, which the run reads as TEXT\TOP15.BBS and finds
  // as the sysop's text/ and top15.bbs, in lower case.  In a shared
  // directory 'nobody' has made entries at the capitalised names: a
  // directory TEXT holding a link to the victim, or a file TOP15.BBS
  // beside the sysop's bulletin.  Neither is taken for the sysop's own.
  struct Case {
    const char* what;
    const char* shared;    // the directory of the tree that everyone may write
    std::string planted;   // what 'nobody' does there
    const char* bulletin;  // the sysop's bulletin, in text/
    const char* squatter;  // what 'nobody' made, which stays as it is
  };
  const Case cases[] = {
      {"a directory on the way", ".",
       "mkdir -m 755 TEXT && ln -s " + victim_ + " TEXT/TOP15.BBS", "TOP15.BBS",
       "TEXT/TOP15.BBS"},
      {"a file beside the bulletin", "text", "echo planted > text/TOP15.BBS",
       "top15.bbs", "text/TOP15.BBS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BbsTree bbs{"capitals", 0755, kEveryonesTmp};
    bbs.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
    const std::string bulletin = bbs.TextDir() + "/" + c.bulletin;
    WriteFile(bulletin, "@X0FYesterday's top 15\r\n@MOREON@");
    ASSERT_EQ(::chmod(bbs.dir().Path(c.shared).c_str(), 01777), 0);
    ASSERT_NO_FATAL_FAILURE(AsNobody(bbs.dir().path(), c.planted));
    const std::string squatter = bbs.dir().Path(c.squatter);
    const struct stat planted = StatOf(squatter);

    const ProcessResult result = RunHeadless(bbs.Run());
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_EQ(result.standardError, "");
    ExpectVictimUntouched();
    EXPECT_EQ(HexDiff(BulletinOfAnna(), ReadFile(bulletin)), "");
    const struct stat after = StatOf(squatter);
    EXPECT_EQ(after.st_ino, planted.st_ino);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_mtim.tv_nsec, planted.st_mtim.tv_nsec);
    EXPECT_EQ(EntriesOf(bbs.TextDir()).size(),
              S_ISLNK(planted.st_mode) ? 1u : 2u);
  }
}

TEST_F(SharedDirectoryRunTest, TheRunnersOwnLinkIsFollowedAsBefore) {
  // A link the sysop made, to a bulletin kept elsewhere.
  const std::string link = bbs_.BulletinPath();
  ASSERT_EQ(::symlink(victim_.c_str(), link.c_str()), 0);
  const ProcessResult result = RunHeadless(bbs_.Run());
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  EXPECT_EQ(HexDiff(BulletinOfAnna(), ReadFile(victim_)), "");
  EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
  EXPECT_EQ(StatOf(victim_).st_uid, kVictim);
  EXPECT_EQ(StatOf(victim_).st_mode & 07777, 0640u);
}

TEST_F(SharedDirectoryRunTest, TheDirectoryOwnersFileIsWrittenWhereItStands) {
  // The BBS's user runs it, as the README says, in a shared directory of
  // root's where root's old bulletin may be written by everyone.  The
  // sticky bit forbids renaming anything over another user's file, so the
  // bulletin is written where it stands, keeping its owner and mode.
  const std::string bulletin = bbs_.BulletinPath();
  WriteFile(bulletin,
            "@X0FYesterday's top 15, a longer one than today's: " +
                std::string(5000, '.') + "\r\n@MOREON@",
            0666);
  const struct stat before = StatOf(bulletin);
  const ProcessResult result =
      RunHeadlessRestricted(bbs_.Run(), RunAsUser(kNobody, kNobody));
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  // Written in place, it is warned of, as where the directory refuses us.
  EXPECT_EQ(result.standardError,
            "vandrell: warning: " + bbs_.ConfigPath() +
                " line 4: the bulletin is another user's in a sticky "
                "directory, which keeps it from being renamed over: the "
                "bulletin is written over the old one where it stands, and a "
                "run that fails half-way leaves it mixed; see vandrell "
                "--check\n");
  EXPECT_EQ(HexDiff(BulletinOfAnna(), ReadFile(bulletin)), "");
  const struct stat after = StatOf(bulletin);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(after.st_mode & 07777, 0666u);
  EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(SharedDirectoryRunTest, OnlyTheLeftoverOfAKilledRunIsRemoved) {
  // A run killed while it writes leaves its new bulletin under a hidden
  // name; the next run removes that, and nothing else that merely looks
  // like it: the sysop's own copies and another user's file.
  WriteFile(bbs_.BulletinPath(), "@X0FYesterday's top 15\r\n@MOREON@");
  FaultInjection faults(
      {.pause = PausePoint::FirstFileWrite, .noUnnamedFiles = true});
  HeadlessRun killed(bbs_.Run(), faults.Restriction());
  ASSERT_TRUE(faults.WaitUntilPaused());
  killed.Signal(SIGKILL);
  EXPECT_EQ(killed.Wait().exitCode, 128 + SIGKILL);
  ASSERT_EQ(EntriesOf(bbs_.TextDir()).size(), 2u);

  const std::vector<std::string> others = {".TOP15.BBS.backup",
                                           ".TOP15.BBS.save01",
                                           ".TOP15.BBS.vandrell-new-x1Y2z3"};
  for (const std::string& name : others) {
    bbs_.dir().Write("text/" + name, "not a leftover");
  }
  ASSERT_EQ(
      ::chown(bbs_.dir().Path("text/" + others[2]).c_str(), kNobody, kNobody),
      0);

  const ProcessResult result = RunHeadless(bbs_.Run());
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  EXPECT_EQ(HexDiff(BulletinOfAnna(), ReadFile(bbs_.BulletinPath())), "");
  std::vector<std::string> expected = others;
  expected.push_back("TOP15.BBS");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(EntriesOf(bbs_.TextDir()), expected);
  for (const std::string& name : others) {
    EXPECT_EQ(bbs_.dir().Read("text/" + name), "not a leftover") << name;
  }
}

TEST_F(SharedDirectoryRunTest, ABulletinReadThroughAnAclStaysReadable) {
  // The BBS's nodes run as 'nobody', who may read the bulletin only
  // through an entry of its ACL.
  const std::string old = "@X0FYesterday's top 15\r\n@MOREON@";
  const std::string bulletin = bbs_.BulletinPath();
  WriteFile(bulletin, old, 0600);
  acl_t acl = ::acl_from_text("u::rw-,u:65534:r--,g::---,m::r--,o::---");
  ASSERT_NE(acl, nullptr);
  const int set = ::acl_set_file(bulletin.c_str(), ACL_TYPE_ACCESS, acl);
  ::acl_free(acl);
  if (set != 0) GTEST_SKIP() << "no ACLs in " << bbs_.TextDir();
  const auto readByNobody = [&] {
    return RunHeadlessRestricted({"/bin/cat", {bulletin}, ""},
                                 RunAsUser(kNobody, kNobody));
  };
  ASSERT_EQ(readByNobody().standardOutput, old);

  // A run that cannot give the new bulletin that entry fails as a write
  // does, and the old bulletin stays, readable as before.
  FaultInjection refused({.attributeError = EPERM});
  const ProcessResult failed =
      RunHeadlessRestricted(bbs_.Run(), refused.Restriction());
  EXPECT_EQ(failed.exitCode, 101);
  EXPECT_TRUE(failed.standardOutput.ends_with(
      WrappedRows("Creating TEXT\\TOP15.BBS...Runtime error 101: carrying "
                  "over the ACL of text/TOP15.BBS: Operation not permitted.")))
      << failed.standardOutput;
  EXPECT_EQ(readByNobody().standardOutput, old);
  EXPECT_EQ(EntriesOf(bbs_.TextDir()), std::vector<std::string>{"TOP15.BBS"});

  const ProcessResult result = RunHeadless(bbs_.Run());
  EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
  const ProcessResult read = readByNobody();
  EXPECT_EQ(read.exitCode, 0) << read.standardError;
  EXPECT_EQ(HexDiff(BulletinOfAnna(), read.standardOutput), "");
  EXPECT_EQ(StatOf(bulletin).st_mode & 0777, 0640u);
}

}  // namespace
