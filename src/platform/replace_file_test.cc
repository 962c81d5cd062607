#include "platform/replace_file.h"

#include <acl/libacl.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/path_walk.h"
#include "testing/failing_write.h"
#include "testing/lock_holder.h"
#include "testing/scratch_dir.h"
#include "testing/small_disk.h"

namespace {

namespace fs = std::filesystem;

// Replaces the file at the Linux path, or the DOS-style name, `path`.
ReplaceResult ReplaceAt(const std::string& path, std::string_view bytes,
                        const WriteCall& write = SystemWrite(),
                        const CommitCheck& mayCommit = {}) {
  return ReplaceFile(WalkPath(path, PathSyntax::Linux, PathUse::Replace), bytes,
                     write, mayCommit);
}
ReplaceResult ReplaceAtDos(const std::string& path, std::string_view bytes) {
  return ReplaceFile(WalkPath(path, PathSyntax::Dos, PathUse::Replace), bytes);
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override { oldMask_ = ::umask(022); }
  void TearDown() override { ::umask(oldMask_); }
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  std::vector<std::string> Entries() const { return EntriesOf(dir_.path()); }

  ScratchDir dir_{"replace"};
  mode_t oldMask_ = 0;
};

const std::string kOld = "old bulletin\r\nwith two lines and more";
const std::string kNew(4481, '\xC4');

TEST_F(ReplaceFileTest, NewFileGetsTheUsualModeLessTheUmask) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  for (const Case c : {Case{022, 0644}, Case{027, 0640}, Case{077, 0600}}) {
    const std::string path = Path("TOP15.BBS");
    ::umask(c.umask);
    const ReplaceResult result = ReplaceAt(path, kNew);
    EXPECT_EQ(result.outcome, ReplaceOutcome::Replaced);
    EXPECT_EQ(ReadFile(path), kNew);
    EXPECT_EQ(StatOf(path).st_mode & 07777, c.mode) << "umask " << c.umask;
    EXPECT_EQ(Entries(), std::vector<std::string>{"TOP15.BBS"});
    ::unlink(path.c_str());
  }
}

TEST_F(ReplaceFileTest, ExistingFileIsReplacedWholeAndKeepsItsModeAndOwner) {
  const std::string path = Path("TOP15.BBS");
  WriteFile(path, kNew + "and a longer tail", 0664);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
  }
  const ino_t oldInode = StatOf(path).st_ino;

  ASSERT_EQ(ReplaceAt(path, kOld).outcome, ReplaceOutcome::Replaced);
  EXPECT_EQ(ReadFile(path), kOld);
  const struct stat info = StatOf(path);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_NE(info.st_ino, oldInode) << "written in place, not renamed";
  if (root) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(ReplaceFileTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* what;
    WriteCall write;
    int error;
    bool diskFull;
  };
  const Case cases[] = {
      {"no space at once", FailingWrite(0, ENOSPC), ENOSPC, true},
      {"no space half-way", FailingWrite(2000, ENOSPC), ENOSPC, true},
      {"short, then nothing", FailingWrite(100, 0, 512, 0), 0, true},
      {"quota used up", FailingWrite(2000, EDQUOT), EDQUOT, true},
      {"past the file-size limit", FailingWrite(2000, EFBIG), EFBIG, true},
      {"medium error", FailingWrite(4000, EIO), EIO, false},
  };
  for (const Case& c : cases) {
    const std::string path = Path("TOP15.BBS");
    WriteFile(path, kOld, 0640);
    const ReplaceResult result = ReplaceAt(path, kNew, c.write);
    EXPECT_EQ(result.outcome, ReplaceOutcome::WriteFailed) << c.what;
    EXPECT_EQ(result.error, c.error) << c.what;
    EXPECT_EQ(result.diskFull, c.diskFull) << c.what;
    EXPECT_EQ(result.step, "writing") << c.what;
    EXPECT_EQ(result.path, path) << c.what;
    EXPECT_EQ(ReadFile(path), kOld) << c.what;
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u) << c.what;
    EXPECT_EQ(Entries(), std::vector<std::string>{"TOP15.BBS"}) << c.what;
  }
}

// The file's access ACL as text, or "" when it has none beyond its mode.
std::string AclOf(const std::string& path) {
  acl_t acl = ::acl_get_file(path.c_str(), ACL_TYPE_ACCESS);
  if (acl == nullptr) return "";
  char* text = ::acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
  std::string result = text != nullptr ? text : "";
  ::acl_free(text);
  ::acl_free(acl);
  return result;
}

TEST_F(ReplaceFileTest, TheOldFilesAclAndExtendedAttributesCarryOver) {
  const std::string path = Path("TOP15.BBS");
  WriteFile(path, kOld, 0640);
  const std::string acl =
      "user::rw-,user:65534:r--,group::r--,mask::r--,other::---";
  acl_t wanted = ::acl_from_text(acl.c_str());
  ASSERT_NE(wanted, nullptr);
  const int set = ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, wanted);
  ::acl_free(wanted);
  if (set != 0) GTEST_SKIP() << "no ACLs on " << dir_.path();
  const std::string value = "for the web server";
  if (::setxattr(path.c_str(), "user.vandrell.test", value.data(), value.size(),
                 0) != 0) {
    GTEST_SKIP() << "no user attributes on " << dir_.path();
  }

  ASSERT_EQ(ReplaceAt(path, kNew).outcome, ReplaceOutcome::Replaced);
  EXPECT_EQ(ReadFile(path), kNew);
  EXPECT_EQ(AclOf(path), acl);
  EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
  std::string got(64, '\0');
  const ssize_t n =
      ::getxattr(path.c_str(), "user.vandrell.test", got.data(), got.size());
  ASSERT_GE(n, 0);
  EXPECT_EQ(got.substr(0, static_cast<std::size_t>(n)), value);
  EXPECT_EQ(Entries(), std::vector<std::string>{"TOP15.BBS"});
}

TEST_F(ReplaceFileTest, PartialAndInterruptedWritesAreCarriedOn) {
  const std::string path = Path("TOP15.BBS");
  int interruptions = 3;
  const WriteCall slow = [&](int fd, const void* data, std::size_t size) {
    if (interruptions > 0) {
      --interruptions;
      errno = EINTR;
      return ssize_t{-1};
    }
    return ::write(fd, data, std::min<std::size_t>(size, 7));
  };
  ASSERT_EQ(ReplaceAt(path, kNew, slow).outcome, ReplaceOutcome::Replaced);
  EXPECT_EQ(ReadFile(path), kNew);
}

TEST_F(ReplaceFileTest, WhatCannotBeCreatedIsLeftAlone) {
  // No write permission at all stops root too, who could open it anyway.
  const std::string readOnly = Path("TOP15.BBS");
  WriteFile(readOnly, kOld, 0444);
  const ReplaceResult result = ReplaceAt(readOnly, kNew);
  EXPECT_EQ(result.outcome, ReplaceOutcome::CannotCreate);
  EXPECT_EQ(ReadFile(readOnly), kOld);
  EXPECT_EQ(StatOf(readOnly).st_mode & 07777, 0444u);

  ASSERT_EQ(::mkdir(Path("TEXT").c_str(), 0755), 0);
  EXPECT_EQ(ReplaceAt(Path("TEXT"), kNew).outcome,
            ReplaceOutcome::CannotCreate);
  EXPECT_TRUE(fs::is_empty(Path("TEXT")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"TEXT", "TOP15.BBS"}));
}

TEST_F(ReplaceFileTest, ALongNameIsStillReplacedByRename) {
  // The hidden name is longer than the file's, so near the longest name a
  // directory takes it is made from the name's first 234 characters.
  for (const std::size_t length : {std::size_t{250}, std::size_t{255}}) {
    const std::string name(length, 'B');
    const std::string path = Path(name);
    WriteFile(path, kOld, 0600);
    const std::string leftover =
        "." + name.substr(0, 234) + ".vandrell-new-Xy12Zq";
    WriteFile(Path(leftover), "left by a run that died");
    const ino_t inode = StatOf(path).st_ino;
    ASSERT_EQ(ReplaceAt(path, kNew).outcome, ReplaceOutcome::Replaced);
    EXPECT_EQ(ReadFile(path), kNew);
    EXPECT_NE(StatOf(path).st_ino, inode) << "written in place";
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(), std::vector<std::string>{name});
    ::unlink(path.c_str());
  }
  const std::string fresh(251, 'C');
  ASSERT_EQ(ReplaceAt(Path(fresh), kOld).outcome, ReplaceOutcome::Replaced);
  EXPECT_EQ(ReadFile(Path(fresh)), kOld);
}

TEST_F(ReplaceFileTest, OnlyOurOwnLeftoversOfDeadRunsGo) {
  const std::string path = Path("TOP15.BBS");
  WriteFile(path, kOld);
  // A run that died left the first; a run still writing holds the second.
  const std::string dead = ".TOP15.BBS.vandrell-new-a1B2c3";
  const std::string live = ".TOP15.BBS.vandrell-new-LiveOn";
  WriteFile(Path(dead), "dead");
  WriteFile(Path(live), "being written");
  const LockHolder writer(Path(live), LockKind::FlockExclusive);
  // Not leftovers: a person's copies, another file's, names not quite
  // ours, and entries a run never leaves (a directory, a link, a file with
  // a second name, and, where the test may make one, another user's file).
  std::vector<std::string> others = {
      ".TOP15.BBS.backup",
      ".TOP15.BBS.save01",
      ".OTHER.BBS.vandrell-new-a1B2c3",
      ".TOP15.BBS.vandrell-new-a1B2",
      ".TOP15.BBS.vandrell-new-a1B2c3d",
      ".TOP15.BBS.vandrell-new-a1-2c3",
      "TOP15.BBS.vandrell-new-a1B2c3",
      ".TOP15.BBS.vandrell-new-dirdir",
      ".TOP15.BBS.vandrell-new-linkit",
      ".TOP15.BBS.vandrell-new-twoNam",
      "SECOND.NAME",
  };
  for (const std::string& name : others) {
    if (name.ends_with("dirdir")) {
      ASSERT_EQ(::mkdir(Path(name).c_str(), 0755), 0);
    } else if (name.ends_with("linkit")) {
      ASSERT_EQ(::symlink(dead.c_str(), Path(name).c_str()), 0);
    } else if (name == "SECOND.NAME") {
      ASSERT_EQ(::link(Path(others[9]).c_str(), Path(name).c_str()), 0);
    } else {
      WriteFile(Path(name), "someone else's");
    }
  }
  if (::geteuid() == 0) {
    others.push_back(".TOP15.BBS.vandrell-new-NotOur");
    WriteFile(Path(others.back()), "another user's");
    ASSERT_EQ(::chown(Path(others.back()).c_str(), 65534, 65534), 0);
  }

  ASSERT_EQ(ReplaceAt(path, kNew).outcome, ReplaceOutcome::Replaced);
  EXPECT_EQ(ReadFile(path), kNew);
  std::vector<std::string> expected = others;
  expected.push_back(live);
  expected.push_back("TOP15.BBS");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(ReadFile(Path(live)), "being written");
  EXPECT_EQ(ReadFile(Path(".TOP15.BBS.backup")), "someone else's");
}

TEST_F(ReplaceFileTest, WhileItIsWrittenTheNewFileHasNoName) {
  const std::string path = Path("TOP15.BBS");
  WriteFile(path, kOld);
  const int probe = ::open(dir_.path().c_str(), O_WRONLY | O_TMPFILE, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files on " << dir_.path();
  ::close(probe);
  std::vector<std::vector<std::string>> seen;
  const WriteCall looking = [&](int fd, const void* data, std::size_t size) {
    seen.push_back(Entries());
    return ::write(fd, data, std::min<std::size_t>(size, 1000));
  };
  ASSERT_EQ(ReplaceAt(path, kNew, looking).outcome, ReplaceOutcome::Replaced);
  ASSERT_FALSE(seen.empty());
  for (const std::vector<std::string>& entries : seen) {
    EXPECT_EQ(entries, std::vector<std::string>{"TOP15.BBS"});
  }
}

// Disks that run out of files (inodes) or of both files and room, as
// tmpfs and as ext4.
struct FullDisk {
  const char* what;
  DiskShape shape;
  bool noRoom;  // the blocks are used up too
};
const FullDisk kFullDisks[] = {
    {"tmpfs, no free inodes", {DiskKind::Tmpfs, 64, 16}, false},
    {"tmpfs, no free inodes nor room", {DiskKind::Tmpfs, 64, 16}, true},
    {"ext4, no free inodes", {DiskKind::Ext4, 1024, 16}, false},
    {"ext4, no free inodes nor room", {DiskKind::Ext4, 1024, 16}, true},
};

TEST_F(ReplaceFileTest, NoFreeInodesLeavesTheOldFileByteForByte) {
  for (const FullDisk& c : kFullDisks) {
    SCOPED_TRACE(c.what);
    const std::string disk = Path("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    {
      const SmallDisk small(disk, 0755, c.shape);
      if (!small.mounted()) GTEST_SKIP() << "no small disk: " << small.why();
      const std::string path = disk + "/TOP15.BBS";
      WriteFile(path, kOld, 0640);
      if (c.noRoom) small.Fill("FILLER");
      ASSERT_GT(small.UseUpInodes("F"), 0);
      const std::vector<std::string> before = EntriesOf(disk);

      const ReplaceResult result = ReplaceAt(path, kNew);
      EXPECT_EQ(result.outcome, ReplaceOutcome::WriteFailed);
      EXPECT_EQ(result.error, ENOSPC);
      EXPECT_TRUE(result.diskFull);
      EXPECT_EQ(ReadFile(path), kOld);
      EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
      EXPECT_EQ(EntriesOf(disk), before);
    }
    ASSERT_EQ(::rmdir(disk.c_str()), 0);
  }
}

// A file with a second name is written in place; so is one whose
// directory refuses new names.  The room is reserved before a byte of it
// changes.
TEST_F(ReplaceFileTest, InPlaceOnAFullDiskChangesNothingUnlessTheNewFileFits) {
  struct Case {
    const char* what;
    DiskKind kind;
    std::string old;  // the file's content before
    bool fits;        // the new bytes fit in the room the old ones take
  };
  const Case cases[] = {
      {"tmpfs, longer new file", DiskKind::Tmpfs, kOld, false},
      {"tmpfs, shorter new file", DiskKind::Tmpfs, kNew + kNew, true},
      {"ext4, longer new file", DiskKind::Ext4, kOld, false},
      {"ext4, shorter new file", DiskKind::Ext4, kNew + kNew, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string disk = Path("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
    {
      const SmallDisk small(disk, 0755, {c.kind, 1024, 0});
      if (!small.mounted()) GTEST_SKIP() << "no small disk: " << small.why();
      const std::string path = disk + "/TOP15.BBS";
      WriteFile(path, c.old);
      ASSERT_EQ(::link(path.c_str(), (disk + "/COPY.BBS").c_str()), 0);
      small.Fill("FILLER");

      const ReplaceResult result = ReplaceAt(path, kNew);
      const std::string expected = c.fits ? kNew : c.old;
      EXPECT_EQ(result.outcome, c.fits ? ReplaceOutcome::Replaced
                                       : ReplaceOutcome::WriteFailed);
      EXPECT_EQ(result.diskFull, !c.fits);
      EXPECT_EQ(ReadFile(path), expected);
      EXPECT_EQ(ReadFile(disk + "/COPY.BBS"), expected);
      EXPECT_EQ(EntriesOf(disk),
                (std::vector<std::string>{"COPY.BBS", "FILLER", "TOP15.BBS"}));
    }
    ASSERT_EQ(::rmdir(disk.c_str()), 0);
  }
}

TEST_F(ReplaceFileTest, InPlaceTheFileIsNeverCutBeforeItIsWritten) {
  // A write failing half-way leaves the new bytes over the old ones, the
  // file as long as the old one or the bytes written, whichever is the
  // longer: the room for the new bytes is reserved without making the
  // file longer, so a reader sees no zeros at its end.  It never got
  // shorter than the old file.
  struct Case {
    const char* what;
    std::string old;
    std::string left;  // what the file holds after the failed write
  };
  const std::string longOld(6000, 'o');
  const std::string shortOld(3000, 'o');
  const Case cases[] = {
      {"old file longer", longOld, kNew.substr(0, 2000) + longOld.substr(2000)},
      {"old file shorter", shortOld,
       kNew.substr(0, 2000) + shortOld.substr(2000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Path("TOP15.BBS");
    WriteFile(path, c.old);
    ASSERT_EQ(::link(path.c_str(), Path("COPY.BBS").c_str()), 0);
    const off_t floor = static_cast<off_t>(c.old.size());
    const WriteCall failing = FailingWrite(2000, EIO);
    const WriteCall watching = [&](int fd, const void* data, std::size_t size) {
      EXPECT_GE(StatOf(path).st_size, floor);
      return failing(fd, data, size);
    };
    const ReplaceResult result = ReplaceAt(path, kNew, watching);
    EXPECT_EQ(result.outcome, ReplaceOutcome::WriteFailed);
    EXPECT_EQ(result.error, EIO);
    EXPECT_EQ(ReadFile(path), c.left);
    EXPECT_EQ(ReadFile(Path("COPY.BBS")), c.left);

    // And once the writes go through, it is cut to the new length.
    ASSERT_EQ(ReplaceAt(path, kOld).outcome, ReplaceOutcome::Replaced);
    EXPECT_EQ(ReadFile(Path("COPY.BBS")), kOld);
    dir_.Clear();
  }
}

TEST_F(ReplaceFileTest, CommitCheckComesAtThePointOfNoReturn) {
  // By rename, the new bytes are all written and flushed by then; in place
  // (a second name), none is.  Either way the old file is still whole, and
  // a "no" leaves it so, with nothing beside it.
  struct Case {
    const char* what;
    bool secondName;
    std::size_t writtenByThen;
  };
  const Case cases[] = {
      {"by rename", false, kNew.size()},
      {"in place", true, 0},
  };
  for (const Case& c : cases) {
    for (const bool commit : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (commit ? ", committed" : ""));
      const std::string path = Path("TOP15.BBS");
      WriteFile(path, kOld);
      if (c.secondName) {
        ASSERT_EQ(::link(path.c_str(), Path("COPY.BBS").c_str()), 0);
      }
      const std::vector<std::string> before = Entries();
      std::size_t written = 0;
      const WriteCall counting = [&](int fd, const void* data,
                                     std::size_t size) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) written += static_cast<std::size_t>(n);
        return n;
      };
      int asked = 0;
      const ReplaceResult result = ReplaceAt(path, kNew, counting, [&] {
        ++asked;
        EXPECT_EQ(written, c.writtenByThen);
        EXPECT_EQ(ReadFile(path), kOld);
        return commit;
      });
      EXPECT_EQ(asked, 1);
      EXPECT_EQ(result.outcome,
                commit ? ReplaceOutcome::Replaced : ReplaceOutcome::Abandoned);
      EXPECT_EQ(ReadFile(path), commit ? kNew : kOld);
      EXPECT_EQ(Entries(), before);
      dir_.Clear();
    }
  }
}

TEST_F(ReplaceFileTest, LinksKeepPointingAtTheNewContent) {
  WriteFile(Path("REAL.BBS"), kOld);
  ASSERT_EQ(::symlink("REAL.BBS", Path("TOP15.BBS").c_str()), 0);
  ASSERT_EQ(ReplaceAt(Path("TOP15.BBS"), kNew).outcome,
            ReplaceOutcome::Replaced);
  EXPECT_TRUE(S_ISLNK(StatOf(Path("TOP15.BBS")).st_mode));
  EXPECT_EQ(ReadFile(Path("REAL.BBS")), kNew);

  ASSERT_EQ(::link(Path("REAL.BBS").c_str(), Path("COPY.BBS").c_str()), 0);
  ASSERT_EQ(ReplaceAt(Path("COPY.BBS"), kOld).outcome,
            ReplaceOutcome::Replaced);
  EXPECT_EQ(ReadFile(Path("REAL.BBS")), kOld);
  EXPECT_EQ(ReadFile(Path("COPY.BBS")), kOld);

  ASSERT_EQ(::symlink("GONE.BBS", Path("DANGLING.BBS").c_str()), 0);
  ASSERT_EQ(ReplaceAt(Path("DANGLING.BBS"), kNew).outcome,
            ReplaceOutcome::Replaced);
  EXPECT_EQ(ReadFile(Path("GONE.BBS")), kNew);
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"COPY.BBS", "DANGLING.BBS", "GONE.BBS",
                                      "REAL.BBS", "TOP15.BBS"}));
}

// Users other than the one running the tests: the owner of a shared
// directory, the owner of the file an attacker is after, and the attacker.
constexpr uid_t kDirectoryOwner = 1234;
constexpr uid_t kVictim = 4321;
constexpr uid_t kAttacker = 65534;

// Another user's link or directory on the way is followed only where it
// cannot lead the run astray: a link another user controls only to what
// that user owns; in a sticky directory that everyone may write, links and
// names are taken only as the kernel takes them under
// fs.protected_symlinks=1 and fs.protected_regular=1.
class SharedDirectoryTest : public ReplaceFileTest {
 protected:
  void SetUp() override {
    ReplaceFileTest::SetUp();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own files as others";
    // The other users may reach their own files below it.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  }
  // A fresh directory `name`, shared (01777) or ordinary (0755), owned by
  // kDirectoryOwner.
  std::string Directory(const std::string& name, bool shared) {
    const std::string dir = Path(name);
    EXPECT_EQ(::mkdir(dir.c_str(), 0755), 0);
    EXPECT_EQ(::chmod(dir.c_str(), shared ? 01777 : 0755), 0);
    EXPECT_EQ(::chown(dir.c_str(), kDirectoryOwner, kDirectoryOwner), 0);
    return dir;
  }
  // `path` made as a link to `target`, or as a file, owned by `owner`.
  static void Plant(const std::string& path, uid_t owner,
                    const std::string& linkTarget = {}) {
    if (linkTarget.empty()) {
      WriteFile(path, "planted");
    } else {
      ASSERT_EQ(::symlink(linkTarget.c_str(), path.c_str()), 0);
    }
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
  }
  // The file an attacker is after, elsewhere: another user's, or (as a
  // link may lead to its own owner's file) the directory owner's.
  std::string Victim(uid_t owner = kVictim) {
    const std::string victim = Directory("victim", false) + "/victim";
    WriteFile(victim, kOld, 0600);
    EXPECT_EQ(::chown(victim.c_str(), owner, owner), 0);
    return victim;
  }
};

TEST_F(SharedDirectoryTest, ALinkIsFollowedOnlyToWhatItsControllersOwn) {
  struct Case {
    const char* what;
    bool shared;
    uid_t linkOwner;
    uid_t victimOwner;
    std::string refusal;  // empty: followed
  };
  const Case cases[] = {
      {"another user's link in a shared directory", true, kAttacker, kVictim,
       "is a link of user nobody in " + Path("text") +
           ", a sticky directory every user may write: make the link yours "
           "(chown -h) or name the file itself"},
      {"the runner's own link there", true, 0, kVictim, ""},
      {"the directory owner's link there, to another user's file", true,
       kDirectoryOwner, kVictim,
       "is a link of user 1234 to a file of user 4321: make the link yours "
       "(chown -h) or name the file itself"},
      {"the directory owner's link there, to its own file", true,
       kDirectoryOwner, kDirectoryOwner, ""},
      {"another user's link in an ordinary directory", false, kAttacker,
       kVictim,
       "is a link of user nobody to a file of user 4321: make the link yours "
       "(chown -h) or name the file itself"},
      {"another user's link in the directory owner's, to the owner's file",
       false, kAttacker, kDirectoryOwner,
       "is a link of user nobody to a file of user 1234: make the link yours "
       "(chown -h) or name the file itself"},
      {"the directory owner's link to its own file", false, kDirectoryOwner,
       kDirectoryOwner, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string victim = Victim(c.victimOwner);
    const std::string dir = Directory("text", c.shared);
    Plant(dir + "/TOP15.BBS", c.linkOwner, victim);

    // The same through the Linux name and the DOS name (the name's case is
    // another matter, below).
    for (const bool dos : {false, true}) {
      SCOPED_TRACE(dos ? "DOS name" : "Linux name");
      const ReplaceResult result = dos ? ReplaceAtDos(dir + "\\TOP15.BBS", kNew)
                                       : ReplaceAt(dir + "/TOP15.BBS", kNew);
      if (c.refusal.empty()) {
        EXPECT_EQ(result.outcome, ReplaceOutcome::Replaced);
        EXPECT_EQ(ReadFile(victim), kNew);
        EXPECT_EQ(result.path, victim);
        WriteFile(victim, kOld, 0600);
      } else {
        EXPECT_EQ(result.outcome, ReplaceOutcome::CannotCreate);
        EXPECT_TRUE(result.refused);
        EXPECT_EQ(result.error, EINVAL);
        EXPECT_EQ(result.path, dir + "/TOP15.BBS");
        EXPECT_EQ(result.answer, c.refusal);
        EXPECT_EQ(ReadFile(victim), kOld);
      }
      EXPECT_TRUE(S_ISLNK(StatOf(dir + "/TOP15.BBS").st_mode));
      EXPECT_EQ(StatOf(victim).st_uid, c.victimOwner);
      EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"TOP15.BBS"});
      EXPECT_EQ(EntriesOf(Path("victim")), std::vector<std::string>{"victim"});
    }
    dir_.Clear();
  }
}

TEST_F(SharedDirectoryTest, LinksOnTheWayToTheFileFollowTheSameRule) {
  // The directory part of the path goes through a link too, and a link's
  // own target may lead through another.
  const std::string victim = Victim();
  const std::string shared = Directory("shared", true);
  Plant(shared + "/text", kAttacker, Path("victim"));
  EXPECT_TRUE(ReplaceAt(shared + "/text/victim", kNew).refused);
  Plant(shared + "/mine", 0, "text/victim");
  const ReplaceResult result = ReplaceAt(shared + "/mine", kNew);
  EXPECT_EQ(result.outcome, ReplaceOutcome::CannotCreate);
  EXPECT_TRUE(result.refused);
  EXPECT_EQ(result.path, shared + "/text");
  EXPECT_EQ(ReadFile(victim), kOld);

  // Links that lead round in a circle end as the kernel ends them.
  ASSERT_EQ(::symlink("loop", Path("loop").c_str()), 0);
  EXPECT_EQ(ReplaceAt(Path("loop"), kNew).error, ELOOP);
}

TEST_F(SharedDirectoryTest, TheNameIsMatchedOnlyToOurOwnEntriesThere) {
  // The bulletin's name ignores case, but in a shared directory it takes
  // no entry another user made: a new TOP15.BBS is made instead.  Another
  // user's file at the very name is not replaced at all.
  struct Case {
    const char* what;
    bool shared;
    const char* name;  // the entry planted
    uid_t owner;
    bool link;     // a link to the victim, else a file
    bool taken;    // replaced as the bulletin
    bool refused;  // fatal: nothing replaced, nothing made
  };
  const Case cases[] = {
      {"another user's file", true, "top15.bbs", kAttacker, false, false,
       false},
      {"another user's link", true, "top15.bbs", kAttacker, true, false, false},
      {"the runner's file", true, "top15.bbs", 0, false, true, false},
      {"the directory owner's file", true, "top15.bbs", kDirectoryOwner, false,
       true, false},
      {"another user's file at the very name", true, "TOP15.BBS", kAttacker,
       false, false, true},
      {"another user's file in an ordinary directory", false, "top15.bbs",
       kAttacker, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string victim = Victim();
    const std::string dir = Directory("text", c.shared);
    const std::string planted = dir + "/" + c.name;
    Plant(planted, c.owner, c.link ? victim : "");
    const std::string before = ReadFile(planted);

    const ReplaceResult result = ReplaceAtDos(dir + "\\TOP15.BBS", kNew);
    EXPECT_EQ(ReadFile(victim), kOld);
    if (c.refused) {
      EXPECT_EQ(result.outcome, ReplaceOutcome::CannotCreate);
      EXPECT_TRUE(result.refused);
      EXPECT_EQ(result.answer,
                "is a file of user nobody in " + dir +
                    ", a sticky directory every user may write, where only "
                    "its owner may replace it: remove it or name another "
                    "file");
      EXPECT_EQ(ReadFile(planted), before);
      EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{c.name});
    } else if (c.taken) {
      EXPECT_EQ(result.outcome, ReplaceOutcome::Replaced);
      EXPECT_EQ(ReadFile(planted), kNew);
      EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{c.name});
    } else {
      EXPECT_EQ(result.outcome, ReplaceOutcome::Replaced);
      EXPECT_EQ(ReadFile(planted), before);
      EXPECT_EQ(ReadFile(dir + "/TOP15.BBS"), kNew);
      EXPECT_EQ(EntriesOf(dir),
                (std::vector<std::string>{"TOP15.BBS", c.name}));
    }
    dir_.Clear();
  }
}

TEST_F(ReplaceFileTest, PipeIsWrittenInPlaceAndNeverWaitedOn) {
  const std::string path = Path("TOP15.BBS");
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  // Nobody reads: refused at once rather than waiting for a reader.
  EXPECT_EQ(ReplaceAt(path, kOld).outcome, ReplaceOutcome::CannotCreate);

  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(ReplaceAt(path, kOld).outcome, ReplaceOutcome::Replaced);
  std::string got(kOld.size() + 10, '\0');
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  EXPECT_EQ(got.substr(0, n > 0 ? static_cast<std::size_t>(n) : 0), kOld);
  EXPECT_TRUE(S_ISFIFO(StatOf(path).st_mode));
}

TEST_F(ReplaceFileTest, FullDiskLeavesTheOldFileAndNoTemporaryFile) {
  const std::string disk = Path("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  const SmallDisk small(disk, 01777);
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a small disk here";
  const std::string path = disk + "/TOP15.BBS";
  WriteFile(path, kOld);
  small.Fill("FILLER");
  const ReplaceResult result = ReplaceAt(path, kNew);
  EXPECT_EQ(result.outcome, ReplaceOutcome::WriteFailed);
  EXPECT_TRUE(result.diskFull);
  EXPECT_EQ(ReadFile(path), kOld);
  EXPECT_EQ(EntriesOf(disk), (std::vector<std::string>{"FILLER", "TOP15.BBS"}));
}

}  // namespace
