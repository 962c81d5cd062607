/*
 * Runs WalkPath against real directory trees and checks how the walk ended: with the file open, or
 * stopped with exact words for a user. The fixture builds the trees as root and hands entries to
 * other ids, so that root is both the runner and the owner of what must be protected. One test
 * varies who may change a step on the way and who may read what it leads to; the other covers
 * names that are not there. Message texts are compared whole, so rewording a refusal in the walk
 * means changing it here too.
 */
#include "platform/path_walk.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace {

// Users and a group other than the runner: two users, and a group.
constexpr uid_t kOther = 4321;
constexpr uid_t kAttacker = 65534;
constexpr gid_t kGroup = 4600;

class PathWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own files as others";
    // The others may reach their own files below it.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  }

  // A directory `name` of `uid` and `gid` with `mode`.
  std::string Directory(const std::string& name, uid_t uid, gid_t gid,
                        mode_t mode) const {
    // The mode is set by chmod, last, because mkdir's own mode is cut by the umask: under 022, a
    // 0777 directory would come out as 0755 and nobody else could write it.
    const std::string path = dir_.Path(name);
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    EXPECT_EQ(::chown(path.c_str(), uid, gid), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }
  // A file `name` of `uid` and `gid` with `mode`.
  std::string File(const std::string& name, uid_t uid, gid_t gid,
                   mode_t mode) const {
    const std::string path = dir_.Write(name, "bytes");
    EXPECT_EQ(::chown(path.c_str(), uid, gid), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }

  ScratchDir dir_{"walk", 0755, kEveryonesTmp};
};

TEST_F(PathWalkTest, AFileIsReadOnlyWhereWhoeverControlsItsStepCouldReadIt) {
  struct Case {
    const char* what;
    // Run just before its own walk, not when the table is built: several cases make a directory of
    // the same name with different contents.
    std::function<std::string()> arrange;  // gives the file's path
    std::string refusal;  // the words after the place; empty: read
  };
  const std::string d = dir_.path();
  const std::vector<Case> cases = {
      {"a group-writable directory, a file its group may read",
       [&] {
         // Only root and group 4600 may write this directory, so only the group has to be able to
         // read the file; 0640 is enough though it shuts out everyone else.
         Directory("g", 0, kGroup, 02775);
         return File("g/f", 0, kGroup, 0640);
       },
       ""},
      {"a group-writable directory, a file only root may read",
       [&] {
         Directory("g", 0, kGroup, 02775);
         return File("g/f", 0, 0, 0600);
       },
       "is a file of root that not every user of group 4600 may read, and "
       "the users of group 4600 may write " +
           d +
           "/g: let group 4600 read it (chown or chmod), or keep it in a "
           "directory only you may write"},
      {"a directory every user may write, a file every user may read",
       [&] {
         Directory("w", 0, 0, 0777);
         return File("w/f", 0, 0, 0644);
       },
       ""},
      {"a directory every user may write, a file only root may read",
       [&] {
         Directory("w", 0, 0, 0777);
         return File("w/f", 0, 0, 0600);
       },
       "is a file of root that not every user may read, and every user may "
       "write " +
           d +
           "/w: let every user read it (chown or chmod), or keep it in a "
           "directory only you may write"},
      {"another user's directory, a file of root's that user may read",
       [&] {
         Directory("o", kOther, kOther, 0755);
         return File("o/f", 0, 0, 0644);
       },
       ""},
      {"a sticky directory every user may write, root's own file",
       [&] {
         // The sticky bit leaves the entry to its owner and the directory's, here root twice, so
         // the 0600 file is read although everyone may write the directory.
         Directory("s", 0, 0, 01777);
         return File("s/f", 0, 0, 0600);
       },
       ""},
      {"there, a second name of root's file",
       [&] {
         Directory("s", 0, 0, 01777);
         const std::string file = File("f", 0, 0, 0600);
         // The link count of 2 undoes what the sticky bit gave in the case before: anyone who may
         // write the directory could have linked the file in.
         EXPECT_EQ(::link(file.c_str(), dir_.Path("s/f").c_str()), 0);
         return dir_.Path("s/f");
       },
       "is a file of root that not every user may read, and every user may "
       "write " +
           d +
           "/s: let every user read it (chown or chmod), or keep it in a "
           "directory only you may write"},
      {"a directory another user may write through its ACL",
       [&] {
         const std::string acl = Directory("a", 0, 0, 0755);
         // The mask shows up as the group bits of the mode, 0775, while the owning group has only
         // r-x: the write access of user 4321 is visible in the ACL alone.
         acl_t entries =
             ::acl_from_text("u::rwx,u:4321:rwx,g::r-x,m::rwx,o::r-x");
         EXPECT_EQ(::acl_set_file(acl.c_str(), ACL_TYPE_ACCESS, entries), 0);
         ::acl_free(entries);
         return File("a/f", 0, 0, 0600);
       },
       "is a file of root that user 4321 may not read, and the ACL of " + d +
           "/a lets user 4321 write it: let user 4321 read it (chown or "
           "chmod), or keep it in a directory only you may write"},
      {"a link of another user's to its own file in a directory it may not "
       "search",
       [&] {
         Directory("closed", 0, 0, 0700);
         File("closed/f", kAttacker, kAttacker, 0644);
         Directory("n", kAttacker, kAttacker, 0755);
         const std::string link = dir_.Path("n/f");
         EXPECT_EQ(::symlink(dir_.Path("closed/f").c_str(), link.c_str()), 0);
         // lchown changes the link itself, where chown would follow it to the file. Left to root,
         // the link would count as the runner's own and be followed.
         EXPECT_EQ(::lchown(link.c_str(), kAttacker, kAttacker), 0);
         return link;
       },
       "is a directory of root that user nobody may not search, and " + d +
           "/n/f is a link of user nobody: let user nobody search it "
           "(chmod), or keep what is below it in directories only you may "
           "write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.arrange();
    const WalkedPath walked = WalkPath(path, PathSyntax::Linux, PathUse::Read);
    if (c.refusal.empty()) {
      // The message is evaluated only when the check fails, so an empty `stop` is never
      // dereferenced.
      EXPECT_TRUE(walked.ended()) << StopWords(*walked.stop);
      EXPECT_TRUE(walked.file.is_open());
    } else {
      // ASSERT, as the checks below dereference `stop`.
      ASSERT_FALSE(walked.ended());
      EXPECT_TRUE(walked.stop->refused);
      EXPECT_EQ(walked.stop->error, EINVAL);
      EXPECT_EQ(walked.stop->answer, c.refusal);
      EXPECT_FALSE(walked.file.is_open());
    }
    // Without this the next case's mkdir of a name already used, such as "g", would fail.
    dir_.Clear();
  }
}

TEST_F(PathWalkTest, WhereAWalkStopsIsSaidOnce) {
  // The reason comes from the walk itself: the entry it stopped at.
  Directory("dir", 0, 0, 0755);
  File("dir/file", 0, 0, 0644);
  struct Case {
    std::string path;
    std::string words;
    bool missing;
  };
  const std::string d = dir_.path();
  // The walk names the component it stopped at, so in the second case "file" never appears. A file
  // used as a directory counts as missing too: no step was refused, and the last component was not
  // found.
  const Case cases[] = {
      {d + "/dir/gone", d + "/dir/gone: No such file or directory", true},
      {d + "/gone/file", d + "/gone: No such file or directory", true},
      {d + "/dir/file/x", d + "/dir/file/x: Not a directory", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const WalkedPath walked =
        WalkPath(c.path, PathSyntax::Linux, PathUse::Read);
    ASSERT_FALSE(walked.ended());
    EXPECT_EQ(walked.missing(), c.missing);
    EXPECT_EQ(StopWords(*walked.stop), c.words);
  }
}

}  // namespace
