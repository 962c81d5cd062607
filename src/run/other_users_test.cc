// Another local user against a run as root, the way that user would go
// about it: 'nobody' makes a directory of its own in a directory every
// user may write (as /tmp), and puts links and names in it where the
// sysop's paths lead.  The run reads and writes nothing 'nobody' could not
// read or write alone: every file it is pointed at stays byte for byte as
// it was, and nothing of a file only root may read shows in the bulletin,
// the JSON, standard output, standard error or --check.  And the setups a
// sysop makes on purpose across users keep working.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/bbs_tree.h"
#include "testing/config_text.h"
#include "testing/expected_bulletin.h"
#include "testing/fault_injection.h"
#include "testing/headless_run.h"
#include "testing/planted_link.h"
#include "testing/scratch_dir.h"
#include "testing/user_file_builder.h"

namespace {

namespace fs = std::filesystem;

// In every file of root's that an attack aims at: what must show nowhere.
const std::string kSecret = "ROOTSECRET";
const std::string kOldBulletin = "@X0FYesterday's top 15\r\n@MOREON@";

// Users and a group of the BBS's, beside root: its own user, a DOS
// emulator's, and the group they share a tree through.
constexpr uid_t kBbs = 4500;
constexpr uid_t kEmulator = 4501;
constexpr gid_t kShared = 4600;

std::string BulletinOfAnna() {
  std::vector<std::string> lines = ExpectedEmptyLines();
  lines[5] = ExpectedBoardRow({"ANNA", "   12"}, {"", "    0"}, {"", "    0"});
  return Joined(lines);
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

ProgramRun RunIn(const BbsTree& bbs, std::vector<std::string> arguments) {
  ProgramRun run = bbs.Run();
  run.arguments = std::move(arguments);
  return run;
}

void ExpectNothingOfTheSecret(const ProcessResult& result) {
  EXPECT_EQ(result.standardOutput.find(kSecret), std::string::npos)
      << result.standardOutput;
  EXPECT_EQ(result.standardError.find(kSecret), std::string::npos)
      << result.standardError;
}

class OtherUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, for nobody to attack";
    bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
    ASSERT_NO_FATAL_FAILURE(AsNobody(pub_.path(), "mkdir -m 755 SUB"));
    victim_ = Private("victim", "root's own bytes, " + kSecret + "\n");
    users_ =
        Private("node1/MWORK/USERS.DAT",
                UserFileBuilder().Add({.name = kSecret, .calls = 99}).Bytes());
    config_ = Private(
        "secret.cfg",
        ConfigText{.headingColour = kSecret, .list = kSecret + "\r\n"}.Text());
    before_ = Snapshot();
  }

  // A file of root's that only root may read, in the private directory.
  std::string Private(const std::string& name, const std::string& bytes) {
    const std::string path = private_.Write(name, bytes, 0600);
    return path;
  }

  // Every file of root's private directory, with its bytes and status.
  struct Kept {
    std::string path;
    std::string bytes;
    struct stat info;
  };
  std::vector<Kept> Snapshot() const {
    std::vector<Kept> files;
    for (const auto& entry :
         fs::recursive_directory_iterator(private_.path())) {
      const std::string path = entry.path();
      files.push_back({path, ReadFile(path), StatOf(path)});
    }
    return files;
  }

  // Root's files are as they were, byte for byte, and nothing is new
  // among them.
  void ExpectRootsFilesUntouched() const {
    const std::vector<Kept> now = Snapshot();
    ASSERT_EQ(now.size(), before_.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
      SCOPED_TRACE(now[i].path);
      EXPECT_EQ(now[i].path, before_[i].path);
      EXPECT_EQ(now[i].bytes, before_[i].bytes);
      EXPECT_EQ(now[i].info.st_ino, before_[i].info.st_ino);
      EXPECT_EQ(now[i].info.st_mode, before_[i].info.st_mode);
      EXPECT_EQ(now[i].info.st_uid, 0u);
      EXPECT_EQ(now[i].info.st_mtim.tv_nsec, before_[i].info.st_mtim.tv_nsec);
    }
  }

  // The sysop's tree, root's; the directory every user may write, as
  // /tmp, and nobody's own directory in it; root's private files.
  BbsTree bbs_{"sysop", 0755, kEveryonesTmp};
  ScratchDir pub_{"pub", 01777, kEveryonesTmp};
  const std::string sub_ = pub_.Path("SUB");
  ScratchDir private_{"private", 0700, kEveryonesTmp};
  std::string victim_;
  std::string users_;
  std::string config_;
  std::vector<Kept> before_;
};

TEST_F(OtherUserTest, NobodysDirectoryOrLinkLeadsTheRunNowhereOfRoots) {
  const std::string json = bbs_.dir().Path("top15.json");
  const std::string linkMend =
      ": make the link yours (chown -h) or name the file itself";
  struct Case {
    const char* what;
    std::string planted;  // what nobody does in its directory
    ConfigText config;
    std::vector<std::string> arguments;
    int exitCode;
    std::string says;  // on standard error, after "vandrell: "
    bool checked;      // --check tells it too
  };
  const std::vector<Case> cases = {
      {"the bulletin, a link in nobody's directory",
       "ln -s " + victim_ + " TOP15.BBS",
       {.bulletin = sub_ + "/top15"},
       {"vandrell"},
       2,
       "cannot create the bulletin: " + sub_ +
           "/TOP15.BBS is a link of user nobody to a file of root" + linkMend,
       true},
      {"the bulletin's directory, a link of nobody's",
       "ln -s " + private_.path() + " text",
       {.bulletin = sub_ + "/text/top15"},
       {"vandrell"},
       2,
       "cannot create the bulletin: " + sub_ +
           "/text is a link of user nobody to a directory of root: make the "
           "link yours (chown -h) or name the directory itself",
       true},
      {"the JSON, a link in nobody's directory",
       "ln -s " + victim_ + " top15.json",
       {},
       {"--json", sub_ + "/top15.json", "vandrell"},
       8,
       "cannot create the JSON file " + sub_ + "/top15.json: " + sub_ +
           "/top15.json is a link of user nobody to a file of root" + linkMend,
       true},
      {"the node-1 directory, a link of nobody's",
       "ln -s " + private_.Path("node1") + " node1",
       {.node1 = sub_ + "/node1"},
       {"--json", json, "vandrell"},
       2,
       "cannot open the user file " + sub_ +
           "/node1\\MWORK\\USERS.DAT: " + sub_ +
           "/node1 is a link of user nobody to a directory of root: make the "
           "link yours (chown -h) or name the directory itself",
       true},
      // A mapped drive's paths are walked as every other path.
      {"the node-1 directory on a mapped drive, a link of nobody's",
       "ln -s " + private_.Path("node1") + " node1",
       {.node1 = "C:\\node1"},
       {"--drive", "C=" + sub_, "--json", json, "vandrell"},
       2,
       "cannot open the user file C:\\node1\\MWORK\\USERS.DAT: " + sub_ +
           "/node1 is a link of user nobody to a directory of root: make the "
           "link yours (chown -h) or name the directory itself",
       true},
      {"the user file, a link in nobody's directory",
       "mkdir -p node1/MWORK && ln -s " + users_ + " node1/MWORK/USERS.DAT",
       {.node1 = sub_ + "/node1"},
       {"--json", json, "vandrell"},
       2,
       "cannot open the user file " + sub_ + "/node1/MWORK/USERS.DAT: " + sub_ +
           "/node1/MWORK/USERS.DAT is a link of user nobody to a file " +
           "of root" + linkMend,
       true},
      {"the configuration named on the command line, a link of nobody's",
       "ln -s " + config_ + " evil.cfg",
       {},
       {sub_ + "/evil.cfg"},
       4,
       "cannot open the configuration file " + sub_ + "/evil.cfg: " + sub_ +
           "/evil.cfg is a link of user nobody to a file of root" + linkMend,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(AsNobody(sub_, c.planted));
    bbs_.WriteConfig(c.config);

    const ProcessResult result = RunHeadless(RunIn(bbs_, c.arguments));
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.standardError, "vandrell: " + c.says + "\n");
    ExpectNothingOfTheSecret(result);
    ExpectRootsFilesUntouched();
    EXPECT_EQ(ReadFile(bbs_.BulletinPath()), kOldBulletin);
    EXPECT_FALSE(fs::exists(json));

    if (c.checked) {
      // With the run's options: --check plans the JSON, and follows the
      // drives, as the run does.
      std::vector<std::string> arguments = c.arguments;
      arguments.insert(arguments.begin(), "--check");
      const ProcessResult check = RunHeadless(RunIn(bbs_, arguments));
      EXPECT_EQ(check.exitCode, c.exitCode);
      EXPECT_NE(check.standardOutput.find("vandrell: " + c.says + "\n"),
                std::string::npos)
          << check.standardOutput;
      ExpectNothingOfTheSecret(check);
      ExpectRootsFilesUntouched();
    }
    for (const auto& entry : fs::directory_iterator(sub_)) {
      fs::remove_all(entry.path());
    }
  }
}

TEST_F(OtherUserTest, ASecondNameOfRootsFileIsNeitherReadNorWritten) {
  // Where fs.protected_hardlinks=0, a user who may write a directory can
  // give any file a second name there: nobody in its own directory, a
  // member of the group in a group-writable bulletin directory.
  ASSERT_NO_FATAL_FAILURE(AsNobody(sub_, "mkdir -p node1/MWORK"));
  ASSERT_NO_FATAL_FAILURE(
      PlantHardLinkAsNobody(users_, sub_ + "/node1/MWORK/USERS.DAT"));
  bbs_.WriteConfig({.node1 = sub_ + "/node1"});
  const ProcessResult read = RunHeadless(bbs_.Run());
  EXPECT_EQ(read.exitCode, 2);
  EXPECT_EQ(read.standardError,
            "vandrell: cannot open the user file " + sub_ +
                "/node1/MWORK/USERS.DAT: " + sub_ +
                "/node1/MWORK/USERS.DAT is a file of root that user nobody "
                "may not read, and " +
                sub_ +
                " is a directory of user nobody: let user nobody "
                "read it (chown or chmod), or keep it in a directory only you "
                "may write\n");
  ExpectNothingOfTheSecret(read);

  const std::string text = bbs_.TextDir();
  ASSERT_EQ(::chown(text.c_str(), 0, kShared), 0);
  ASSERT_EQ(::chmod(text.c_str(), 02775), 0);
  fs::remove(bbs_.BulletinPath());
  ASSERT_NO_FATAL_FAILURE(PlantHardLinkAsNobody(victim_, bbs_.BulletinPath()));
  bbs_.WriteConfig({});
  const ProcessResult written = RunHeadless(bbs_.Run());
  EXPECT_EQ(written.exitCode, 2);
  EXPECT_EQ(written.standardError,
            "vandrell: cannot create the bulletin: " + bbs_.BulletinPath() +
                " has 2 names, and the users of group 4600 may write " + text +
                ", who could have linked any file there; a file with other "
                "names is written where it stands, so it is not written: "
                "remove its other names, or keep it in a directory only you "
                "may write\n");
  ExpectNothingOfTheSecret(written);
  ExpectRootsFilesUntouched();

  // The sysop's own bulletin with a second name, where only root may
  // write: every name shows the new one, as ever.
  fs::remove(bbs_.BulletinPath());
  ASSERT_EQ(::chmod(text.c_str(), 0755), 0);
  WriteFile(bbs_.BulletinPath(), kOldBulletin);
  ASSERT_EQ(::link(bbs_.BulletinPath().c_str(), (text + "/COPY.BBS").c_str()),
            0);
  const ProcessResult own = RunHeadless(bbs_.Run());
  EXPECT_EQ(own.exitCode, 0) << own.standardOutput;
  EXPECT_EQ(HexDiff(BulletinOfAnna(), ReadFile(text + "/COPY.BBS")), "");
}

TEST_F(OtherUserTest, ASecondNameOfRootsFileSwappedInGivesTheBulletinNothing) {
  // The new bulletin takes the old one's attributes after its bytes are
  // written.  nobody swaps a second name of root's file, with an attribute
  // of root's and mode 0600, in at the name meanwhile: the new bulletin,
  // which is nobody's as the old one was, must take nothing from it.
  ASSERT_EQ(::setxattr(victim_.c_str(), "user.secret", kSecret.data(),
                       kSecret.size(), 0),
            0);
  before_ = Snapshot();
  const std::string bulletin = sub_ + "/TOP15.BBS";
  const std::string other = sub_ + "/other";
  ASSERT_NO_FATAL_FAILURE(AsNobody(sub_, "echo old > TOP15.BBS"));
  ASSERT_NO_FATAL_FAILURE(PlantHardLinkAsNobody(victim_, other));
  bbs_.WriteConfig({.bulletin = sub_ + "/top15"});
  FaultInjection faults({.pause = PausePoint::FirstFileWrite});
  HeadlessRun run(bbs_.Run(), faults.Restriction());
  ASSERT_TRUE(faults.WaitUntilPaused());
  ASSERT_EQ(::renameat2(AT_FDCWD, bulletin.c_str(), AT_FDCWD, other.c_str(),
                        RENAME_EXCHANGE),
            0);
  faults.Resume();
  const ProcessResult result = run.Wait();
  EXPECT_EQ(result.exitCode, 0) << result.standardError;
  EXPECT_EQ(HexDiff(BulletinOfAnna(), ReadFile(bulletin)), "");
  const struct stat made = StatOf(bulletin);
  EXPECT_EQ(made.st_uid, kNobody);
  EXPECT_EQ(made.st_mode & 07777, 0644u);
  char value[64];
  EXPECT_LT(::getxattr(bulletin.c_str(), "user.secret", value, sizeof value),
            0);
  // The name root's file had there is gone; the file is as it was.
  ExpectRootsFilesUntouched();
}

TEST_F(OtherUserTest, ASecondNameOfRootsLinkLeadsNowhereOfRoots) {
  // Where fs.protected_hardlinks=0 anyone may give a link of root's a
  // second name in a directory of their own: the link's text is root's,
  // but putting it there was nobody's choice.
  const std::string links = bbs_.dir().Path("links");
  ASSERT_TRUE(fs::create_directory(links));
  ASSERT_EQ(::symlink(victim_.c_str(), (links + "/victim").c_str()), 0);
  ASSERT_EQ(::symlink(users_.c_str(), (links + "/users").c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(AsNobody(sub_, "mkdir -p node1/MWORK"));
  const std::string bulletin = sub_ + "/TOP15.BBS";
  const std::string userFile = sub_ + "/node1/MWORK/USERS.DAT";
  ASSERT_NO_FATAL_FAILURE(PlantHardLinkAsNobody(links + "/victim", bulletin));
  ASSERT_NO_FATAL_FAILURE(PlantHardLinkAsNobody(links + "/users", userFile));
  const std::string because =
      " is a link of root with 2 names to a file of "
      "root, and " +
      sub_ +
      " is a directory of user nobody: remove its "
      "other names, or keep it in a directory only "
      "you may write";
  struct Case {
    const char* what;
    ConfigText config;
    std::string says;
  };
  const Case cases[] = {
      {"the bulletin",
       {.bulletin = sub_ + "/top15"},
       "cannot create the bulletin: " + bulletin + because},
      {"the user file",
       {.node1 = sub_ + "/node1"},
       "cannot open the user file " + userFile + ": " + userFile + because},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bbs_.WriteConfig(c.config);
    const ProcessResult result = RunHeadless(bbs_.Run());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, "vandrell: " + c.says + "\n");
    ExpectNothingOfTheSecret(result);
    const ProcessResult check =
        RunHeadless(RunIn(bbs_, {"--check", "vandrell"}));
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_NE(check.standardOutput.find("vandrell: " + c.says + "\n"),
              std::string::npos)
        << check.standardOutput;
    ExpectNothingOfTheSecret(check);
    ExpectRootsFilesUntouched();
  }

  // Where only root may write, a link of root's with a second name is the
  // sysop's as ever.
  const std::string elsewhere = bbs_.dir().Path("TOP15.BBS");
  WriteFile(elsewhere, kOldBulletin);
  ASSERT_EQ(::symlink(elsewhere.c_str(), (links + "/top15").c_str()), 0);
  fs::remove(bbs_.BulletinPath());
  ASSERT_EQ(::link((links + "/top15").c_str(), bbs_.BulletinPath().c_str()), 0);
  bbs_.WriteConfig({});
  const ProcessResult own = RunHeadless(bbs_.Run());
  EXPECT_EQ(own.exitCode, 0) << own.standardOutput;
  EXPECT_EQ(HexDiff(BulletinOfAnna(), ReadFile(elsewhere)), "");
}

TEST_F(OtherUserTest, ALinkIntoRootsDirectoryTellsNothingOfWhatIsThere) {
  // Only root may search root's private directory: where root's links in
  // it lead, and what is below a name that is missing or no directory, are
  // root's to know.  nobody's link that fails on the way there is refused
  // alike whatever it meets.
  ASSERT_EQ(::symlink(private_.Path("hidden-name/deeper").c_str(),
                      private_.Path("roots-link").c_str()),
            0);
  before_ = Snapshot();
  const std::string link = sub_ + "/TOP15.BBS";
  const std::string says =
      "vandrell: cannot create the bulletin: " + private_.path() +
      " is a directory of root that user nobody may not search, and " + link +
      " is a link of user nobody: let user nobody search it (chmod), or keep "
      "what is below it in directories only you may write\n";
  bbs_.WriteConfig({.bulletin = sub_ + "/top15"});
  for (const std::string target : {"absent/x", "roots-link/x", "victim/x"}) {
    SCOPED_TRACE(target);
    fs::remove(link);
    ASSERT_NO_FATAL_FAILURE(PlantLinkAsNobody(private_.Path(target), link));
    const ProcessResult result = RunHeadless(bbs_.Run());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, says);
    const ProcessResult check =
        RunHeadless(RunIn(bbs_, {"--check", "vandrell"}));
    EXPECT_NE(check.standardOutput.find(says), std::string::npos)
        << check.standardOutput;
    ExpectRootsFilesUntouched();
  }
}

TEST_F(OtherUserTest, AConfigurationNobodyMayWriteChoosesNothingOfRoots) {
  // The configuration file is nobody's to write: every path in it is
  // nobody's choice, and leads the run only where nobody could go alone.
  // The runner's directory counts for a relative path.
  ScratchDir etc{"etc", 0755, kEveryonesTmp};
  const std::string old = etc.Write("ROOTS.BBS", "root's own bulletin", 0644);
  const std::string cfg = bbs_.ConfigPath();
  struct Case {
    const char* what;
    ConfigText config;
    std::string workingDirectory;
    std::string says;
  };
  const std::string because =
      ", and " + cfg + ", where the path is written, is a file of user nobody";
  const Case cases[] = {
      {"a bulletin of root's in root's directory",
       {.bulletin = etc.Path("roots")},
       "",
       "cannot create the bulletin: " + old +
           " is a file of root that user nobody may not write, nor its "
           "directory" +
           because +
           ": let user nobody write it or its directory (chown or chmod), or "
           "keep the path to it where only you may change it"},
      {"a new bulletin in root's directory",
       {.bulletin = etc.Path("fresh")},
       "",
       "cannot create the bulletin: " + etc.Path("FRESH.BBS") +
           " is a new file in a directory of root that user nobody may not "
           "write" +
           because +
           ": let user nobody write it (chown or chmod), or keep the path to "
           "it where only you may change it"},
      {"root's user file",
       {.node1 = private_.Path("node1")},
       "",
       "cannot open the user file " + private_.Path("node1") +
           "\\MWORK\\USERS.DAT: " + private_.path() +
           " is a directory of root that user nobody may not search" + because +
           ": let user nobody search it (chmod), or keep what is below it in "
           "directories only you may write"},
      {"a relative path from root's own directory",
       {.node1 = "node1"},
       private_.path(),
       "cannot open the user file node1\\MWORK\\USERS.DAT: " + private_.path() +
           " is a directory of root that user nobody may not search" + because +
           ": let user nobody search it (chmod), or keep what is below it in "
           "directories only you may write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bbs_.WriteConfig(c.config);
    ASSERT_EQ(::chown(cfg.c_str(), kNobody, kNobody), 0);
    ProgramRun run = RunIn(bbs_, {cfg});
    if (!c.workingDirectory.empty()) run.workingDirectory = c.workingDirectory;
    const ProcessResult result = RunHeadless(run);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, "vandrell: " + c.says + "\n");
    ExpectNothingOfTheSecret(result);
    ExpectRootsFilesUntouched();
    EXPECT_EQ(ReadFile(old), "root's own bulletin");
    EXPECT_EQ(EntriesOf(etc.path()), std::vector<std::string>{"ROOTS.BBS"});
    run.arguments.insert(run.arguments.begin(), "--check");
    const ProcessResult check = RunHeadless(run);
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_NE(check.standardOutput.find("vandrell: " + c.says + "\n"),
              std::string::npos)
        << check.standardOutput;
  }
  // Written by root again, the same configuration is the sysop's.
  bbs_.WriteConfig({.bulletin = etc.Path("roots")});
  ASSERT_EQ(::chown(cfg.c_str(), 0, 0), 0);
  const ProcessResult own = RunHeadless(bbs_.Run());
  EXPECT_EQ(own.exitCode, 0) << own.standardOutput;
  EXPECT_NE(ReadFile(old), "root's own bulletin");
}

TEST_F(OtherUserTest, AnAclThatKeepsNobodyOutKeepsItsPathsOut) {
  // Root's directory and root's user file, readable by all by their mode
  // bits, but not by nobody: an ACL keeps nobody out.  A configuration
  // nobody may write leads the run there no more than nobody could go.
  ScratchDir shut{"shut", 0755, kEveryonesTmp};
  const std::string users =
      UserFileBuilder().Add({.name = kSecret, .calls = 99}).Bytes();
  shut.Write("dir/node1/MWORK/USERS.DAT", users, 0644);
  shut.Write("file/node1/MWORK/USERS.DAT", users, 0644);
  const auto keepOut = [](const std::string& path, const char* text) {
    acl_t acl = ::acl_from_text(text);
    ASSERT_NE(acl, nullptr);
    EXPECT_EQ(::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl), 0) << path;
    ::acl_free(acl);
  };
  ASSERT_NO_FATAL_FAILURE(
      keepOut(shut.Path("dir"), "u::rwx,u:65534:---,g::r-x,m::r-x,o::r-x"));
  ASSERT_NO_FATAL_FAILURE(keepOut(shut.Path("file/node1/MWORK/USERS.DAT"),
                                  "u::rw-,u:65534:---,g::r--,m::r--,o::r--"));
  const std::string cfg = bbs_.ConfigPath();
  const std::string because =
      ", and " + cfg + ", where the path is written, is a file of user nobody";
  struct Case {
    const char* what;
    std::string node1;
    std::string userFile;  // as the message names it
    std::string says;
  };
  const Case cases[] = {
      {"a directory nobody may not search", shut.Path("dir/node1"),
       shut.Path("dir/node1") + "\\MWORK\\USERS.DAT",
       shut.Path("dir") +
           " is a directory of root that user nobody may not search" + because +
           ": let user nobody search it (chmod), or keep what is below it in "
           "directories only you may write"},
      {"a file nobody may not read", shut.Path("file/node1"),
       shut.Path("file/node1/MWORK/USERS.DAT"),
       shut.Path("file/node1/MWORK/USERS.DAT") +
           " is a file of root that user nobody may not read" + because +
           ": let user nobody read it (chown or chmod), or keep it in a "
           "directory only you may write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bbs_.WriteConfig({.node1 = c.node1, .bulletin = sub_ + "/top15"});
    ASSERT_EQ(::chown(cfg.c_str(), kNobody, kNobody), 0);
    const ProcessResult result = RunHeadless(bbs_.Run());
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.standardError, "vandrell: cannot open the user file " +
                                        c.userFile + ": " + c.says + "\n");
    ExpectNothingOfTheSecret(result);
    EXPECT_FALSE(fs::exists(sub_ + "/TOP15.BBS"));
    const ProcessResult check = RunHeadless(RunIn(bbs_, {"--check", cfg}));
    EXPECT_EQ(check.exitCode, 2);
    ExpectNothingOfTheSecret(check);
  }
}

// Gives everything in and below `dir`, `dir` too, to `uid` and `gid`.
void GiveAway(const std::string& dir, uid_t uid, gid_t gid) {
  ASSERT_EQ(::lchown(dir.c_str(), uid, gid), 0) << dir;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
  }
}

TEST(OtherUserRaceTest, ANamedPipeSwappedInForTheBulletinIsNotWaitedFor) {
  // The bulletin is the emulator's file, in its directory, which the BBS's
  // user may write but not make new files beside: it is written where it
  // stands.  Between the walk and the write the emulator swaps a named pipe
  // in at its name, one nobody reads: the run must not wait for a reader.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own files as others";
  BbsTree bbs{"swap", 0755, kEveryonesTmp};
  bbs.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
  const std::string drop = bbs.dir().Path("drop");
  ASSERT_TRUE(fs::create_directory(drop));
  const std::string bulletin = drop + "/TOP15.BBS";
  const std::string pipe = drop + "/pipe";
  WriteFile(bulletin, kOldBulletin, 0666);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  bbs.WriteConfig({.bulletin = drop + "/top15"});
  ASSERT_NO_FATAL_FAILURE(GiveAway(bbs.dir().path(), kBbs, kBbs));
  ASSERT_NO_FATAL_FAILURE(GiveAway(drop, kEmulator, kEmulator));
  for (const std::string& file : {bulletin, pipe}) {
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  }

  // The JSON's new file is written after the bulletin's walk and before
  // the bulletin is opened.
  FaultInjection faults({.pause = PausePoint::FirstFileWrite});
  faults.LetIn(kBbs);
  const ChildRestriction asBbs = RunAsUser(kBbs, kBbs);
  HeadlessRun run(
      RunIn(bbs, {"--json", bbs.dir().Path("top15.json"), "vandrell"}), [&] {
        faults.Restriction()();
        asBbs();
      });
  ASSERT_TRUE(faults.WaitUntilPaused());
  ASSERT_EQ(::renameat2(AT_FDCWD, bulletin.c_str(), AT_FDCWD, pipe.c_str(),
                        RENAME_EXCHANGE),
            0);
  faults.Resume();
  const ProcessResult result = run.Wait(std::chrono::seconds(10));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_TRUE(result.standardError.ends_with(
      "vandrell: cannot create the bulletin: creating " + bulletin +
      ": No such device or address\n"))
      << result.standardError;
  EXPECT_TRUE(S_ISFIFO(StatOf(bulletin).st_mode));
  EXPECT_EQ(ReadFile(pipe), kOldBulletin);
  EXPECT_FALSE(fs::exists(bbs.dir().Path("top15.json")));
}

class SysopSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own files as others";
    bbs_.WriteUsers(UserFileBuilder().Add({.name = "ANNA", .calls = 12}));
    WriteFile(bbs_.BulletinPath(), kOldBulletin);
  }

  // A run as root that makes the bulletin of ANNA at `bulletin`, owned by
  // `owner`.
  void ExpectBulletinMade(const std::string& bulletin, uid_t owner) const {
    const ProcessResult result = RunHeadless(bbs_.Run());
    EXPECT_EQ(result.exitCode, 0) << result.standardOutput;
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(HexDiff(BulletinOfAnna(), ReadFile(bulletin)), "");
    EXPECT_EQ(StatOf(bulletin).st_uid, owner);
  }

  BbsTree bbs_{"setup", 0755, kEveryonesTmp};
  ScratchDir elsewhere_{"elsewhere", 0755, kEveryonesTmp};
};

TEST_F(SysopSetupTest, RootOverTheBbsUsersTreeKeepsItsOwner) {
  ASSERT_EQ(::chmod(bbs_.UsersPath().c_str(), 0600), 0);
  ASSERT_EQ(::chmod(bbs_.ConfigPath().c_str(), 0600), 0);
  ASSERT_NO_FATAL_FAILURE(GiveAway(bbs_.dir().path(), kBbs, kBbs));
  ExpectBulletinMade(bbs_.BulletinPath(), kBbs);
}

TEST_F(SysopSetupTest, TheBbsUsersOwnLinksLeadToItsOwnFiles) {
  // The node-1 directory, the user file and the bulletin each kept
  // elsewhere, through links of the BBS user's own.
  const std::string node1 = elsewhere_.Path("node1");
  fs::rename(bbs_.dir().Path("node1"), node1);
  fs::rename(node1 + "/MWORK/USERS.DAT", elsewhere_.Path("users.dat"));
  fs::rename(bbs_.BulletinPath(), elsewhere_.Path("TOP15.BBS"));
  ASSERT_EQ(::symlink(node1.c_str(), bbs_.dir().Path("node1").c_str()), 0);
  ASSERT_EQ(::symlink(elsewhere_.Path("users.dat").c_str(),
                      (node1 + "/MWORK/USERS.DAT").c_str()),
            0);
  ASSERT_EQ(::symlink(elsewhere_.Path("TOP15.BBS").c_str(),
                      bbs_.BulletinPath().c_str()),
            0);
  ASSERT_NO_FATAL_FAILURE(GiveAway(bbs_.dir().path(), kBbs, kBbs));
  ASSERT_NO_FATAL_FAILURE(GiveAway(elsewhere_.path(), kBbs, kBbs));
  ExpectBulletinMade(elsewhere_.Path("TOP15.BBS"), kBbs);
  EXPECT_TRUE(S_ISLNK(StatOf(bbs_.BulletinPath()).st_mode));
}

TEST_F(SysopSetupTest, FilesUnpackedAsRootIntoTheBbsUsersTreeAreRead) {
  // `sudo tar x` left root's files, readable by all, in the BBS user's
  // directories.
  ASSERT_NO_FATAL_FAILURE(GiveAway(bbs_.dir().path(), kBbs, kBbs));
  for (const std::string& file :
       {bbs_.UsersPath(), bbs_.ConfigPath(), bbs_.BulletinPath()}) {
    ASSERT_EQ(::lchown(file.c_str(), 0, 0), 0);
  }
  ExpectBulletinMade(bbs_.BulletinPath(), 0);
}

TEST_F(SysopSetupTest, AUserFileAnEmulatorRewritesInAGroupsTreeIsRead) {
  // The tree is shared through a group; a DOS emulator running as a user
  // of its own saves USERS.DAT anew, by rename, as its member.
  ASSERT_NO_FATAL_FAILURE(GiveAway(bbs_.dir().path(), 0, kShared));
  for (const std::string& dir :
       {bbs_.dir().path(), bbs_.dir().Path("node1"),
        bbs_.dir().Path("node1/MWORK"), bbs_.TextDir()}) {
    ASSERT_EQ(::chmod(dir.c_str(), 02775), 0);
  }
  const std::string saved = bbs_.dir().Path("node1/MWORK/USERS.NEW");
  ASSERT_TRUE(
      UserFileBuilder().Add({.name = "ANNA", .calls = 12}).WriteTo(saved));
  ASSERT_EQ(::chown(saved.c_str(), kEmulator, kShared), 0);
  ASSERT_EQ(::chmod(saved.c_str(), 0660), 0);
  fs::rename(saved, bbs_.UsersPath());
  ExpectBulletinMade(bbs_.BulletinPath(), 0);
}

TEST_F(SysopSetupTest, TheRunnersOwnLinksAreFollowedInTheBbsUsersTree) {
  // A link root made, in the BBS user's tree, to a node directory of
  // root's.
  const std::string node1 = elsewhere_.Path("node1");
  fs::rename(bbs_.dir().Path("node1"), node1);
  ASSERT_NO_FATAL_FAILURE(GiveAway(bbs_.dir().path(), kBbs, kBbs));
  ASSERT_EQ(::symlink(node1.c_str(), bbs_.dir().Path("node1").c_str()), 0);
  ExpectBulletinMade(bbs_.BulletinPath(), kBbs);
}

}  // namespace
