/*
 * Runs PlanReplacement against real files, directories and mounts, and compares the plan with what
 * the disk was arranged to be. Two tests are tables whose rows carry a small function that sets up
 * or alters the disk, run inside the loop so that each row acts just before its check. The first
 * table also lists the directory before and after a plan's life, the read-only test needs a small
 * disk it can mount, and the last table changes the disk under a live plan and asks StillHolds.
 */
#include "platform/replace_plan.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"
#include "testing/small_disk.h"

namespace {

ReplacePlan PlanAt(const std::string& path) {
  return PlanReplacement(WalkPath(path, PathSyntax::Linux, PathUse::Replace));
}

class ReplacePlanTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  ScratchDir dir_{"plan"};
};

// Each way a file is replaced, decided from what is on the disk; the plan
// touches no old file and leaves nothing behind, the new file it makes
// included.
TEST_F(ReplacePlanTest, EachWayAsTheDiskHasItAndNothingLeftBehind) {
  using Way = ReplacePlan::Way;
  struct Case {
    const char* what;
    std::function<std::string()> arrange;  // the path to plan for
    ReplaceOutcome outcome;
    Way way;
    int error;  // the failure's, or the directory's
  };
  const std::vector<Case> cases = {
      {"a new file", [&] { return Path("NEW.BBS"); }, ReplaceOutcome::Replaced,
       Way::Renamed, 0},
      {"an old file", [&] { return dir_.Write("OLD.BBS", "old"); },
       ReplaceOutcome::Replaced, Way::Renamed, 0},
      {"a file with a second name",
       [&] {
         // The link raises st_nlink to 2, and renaming a new file over one name would part it from
         // the other, so the plan must go in place.
         const std::string path = dir_.Write("LINKED.BBS", "old");
         EXPECT_EQ(::link(path.c_str(), Path("OTHER").c_str()), 0);
         return path;
       },
       ReplaceOutcome::Replaced, Way::InPlace, 0},
      {"a named pipe",
       [&] {
         EXPECT_EQ(::mkfifo(Path("PIPE").c_str(), 0600), 0);
         return Path("PIPE");
       },
       ReplaceOutcome::Replaced, Way::InPlace, 0},
      {"a directory",
       [&] {
         EXPECT_EQ(::mkdir(Path("DIR").c_str(), 0755), 0);
         return Path("DIR");
       },
       ReplaceOutcome::CannotCreate, Way::Renamed, EISDIR},
      {"a file nobody may write",
       [&] { return dir_.Write("READONLY.BBS", "old", 0444); },
       ReplaceOutcome::CannotCreate, Way::Renamed, EACCES},
      {"no such directory", [&] { return Path("MISSING/NEW.BBS"); },
       ReplaceOutcome::CannotCreate, Way::Renamed, ENOENT},
      // Directories that no file can be made in, whatever the mode bits
      // say to root.
      {"in /proc", [] { return std::string("/proc/TOP15.BBS"); },
       ReplaceOutcome::CannotCreate, Way::Renamed, ENOENT},
      {"in /sys", [] { return std::string("/sys/TOP15.BBS"); },
       ReplaceOutcome::CannotCreate, Way::Renamed, EACCES},
      {"standard output", [] { return std::string("/dev/stdout"); },
       ReplaceOutcome::Replaced, Way::Descriptor, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.arrange();
    // Listed after arrange, so the row's own files count as already there and only what the plan
    // adds would show.
    const std::vector<std::string> before = EntriesOf(dir_.path());
    {
      // The inner block ends the plan's life before the directory is listed again, since the new
      // file it holds is removed only with it.
      const ReplacePlan plan = PlanAt(path);
      EXPECT_EQ(plan.failure.outcome, c.outcome);
      if (c.outcome == ReplaceOutcome::Replaced) {
        EXPECT_EQ(plan.way, c.way);
        EXPECT_EQ(plan.directoryRefuses.error, c.error);
      } else {
        EXPECT_EQ(plan.failure.error, c.error);
      }
    }
    EXPECT_EQ(EntriesOf(dir_.path()), before);
  }
}

TEST_F(ReplacePlanTest, AReadOnlyFileSystemTakesNoNewFileAndWritesNone) {
  const std::string disk = Path("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);
  const SmallDisk small(disk, 0755);
  // Mounting may not be possible where the tests run, so the test is skipped there instead of
  // failing.
  if (!small.mounted()) GTEST_SKIP() << "no small disk: " << small.why();
  // Has to be written before the disk turns read-only.
  WriteFile(disk + "/OLD.BBS", "old");
  ASSERT_TRUE(small.MakeReadOnly());
  // The two names fail at different steps: the old file at the faccessat check, the new name when
  // making its file is refused with no old file to fall back on.
  for (const char* name : {"/OLD.BBS", "/NEW.BBS"}) {
    SCOPED_TRACE(name);
    const ReplacePlan plan = PlanAt(disk + name);
    EXPECT_EQ(plan.failure.outcome, ReplaceOutcome::CannotCreate);
    EXPECT_EQ(plan.failure.error, EROFS);
  }
}

// What a plan was made from, checked again before it is carried out: any
// change to the file at the name or to its directory's mode or owner.
TEST_F(ReplacePlanTest, APlanHoldsWhileWhatItWasMadeFromStands) {
  const std::string path = Path("TOP15.BBS");
  struct Case {
    const char* what;
    bool old;  // an old file when the plan is made
    std::function<void()> change;
    bool holds;
  };
  // The row that writes to the old file still holds because SameStatus compares device, inode,
  // mode, owner, group and link count, but neither size nor times.
  const std::vector<Case> cases = {
      {"nothing changed", true, [] {}, true},
      {"nothing there still", false, [] {}, true},
      {"the old file written to", true, [&] { WriteFile(path, "newer"); },
       true},
      {"another file renamed over it", true,
       [&] {
         WriteFile(Path("OTHER"), "other");
         ASSERT_EQ(::rename(Path("OTHER").c_str(), path.c_str()), 0);
       },
       false},
      {"a second name linked to it", true,
       [&] { ASSERT_EQ(::link(path.c_str(), Path("LINK").c_str()), 0); },
       false},
      {"its mode changed", true,
       [&] { ASSERT_EQ(::chmod(path.c_str(), 0600), 0); }, false},
      {"it is gone", true, [&] { ASSERT_EQ(::unlink(path.c_str()), 0); },
       false},
      {"a file made at the name", false, [&] { WriteFile(path, "x"); }, false},
      {"the directory's mode changed", true,
       [&] { ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(dir_.Clear());
    // Sets a known start for each row: the directory row changes 0700 to 0755, which would be no
    // change at all if the directory already had 0755.
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0700), 0);
    if (c.old) WriteFile(path, "old", 0644);
    const ReplacePlan plan = PlanAt(path);
    // StillHolds is true for any plan that cannot be carried out, so without this check a failed
    // plan would pass the rows that expect true.
    ASSERT_TRUE(plan.replaceable());
    c.change();
    EXPECT_EQ(plan.StillHolds(), c.holds);
  }
}

}  // namespace
