/*
 * Checks ScratchDir and its file helpers on the real file system: contents and modes, a failed
 * write, removal at the end of a scope, and the choice of parent. Each test works in directories
 * of its own. The last one changes TMPDIR for the whole process and puts it back at its end.
 */
#include "testing/scratch_dir.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// lstat gives a link's own mode, and the mask drops the file type from it.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(ScratchDirTest, WritesAndReadsBytesAsTheyAre) {
  ScratchDir dir;
  // A NUL sits among the bytes, so without the length the string would stop there.
  const std::string bytes("CP437 \xC4\xB3\r\n\0\x1A tail", 16);
  const std::string path = dir.Write("a/b/USERS.DAT", bytes, 0640);
  EXPECT_EQ(path, dir.path() + "/a/b/USERS.DAT");
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_EQ(dir.Read("a/b/USERS.DAT"), bytes);
  EXPECT_EQ(ModeOf(path), 0640u);

  // Written again shorter: nothing of the old content is left.
  WriteFile(path, "x");
  EXPECT_EQ(dir.Read("a/b/USERS.DAT"), "x");
  // The default mode is applied to an existing file too, replacing 0640.
  EXPECT_EQ(ModeOf(path), 0644u);
  EXPECT_EQ(dir.Read("missing"), "");
  EXPECT_EQ(EntriesOf(dir.path()), std::vector<std::string>{"a"});
}

TEST(ScratchDirTest, AWriteThatCannotBeDoneFailsTheTest) {
  ScratchDir dir;
  dir.Write("FILE", "a file, not a directory");
  // The check below may name no local variable.
  static std::string below;
  // Assigned apart from the declaration, as a static is initialised once but a repeated test gets
  // a new directory.
  below = dir.Path("FILE/BELOW");
  EXPECT_FATAL_FAILURE(WriteFile(below, "x"), "cannot write");
}

TEST(ScratchDirTest, EachIsFreshAndGoesWithEverythingInIt) {
  std::string gone;
  {
    ScratchDir first("scratch");
    ScratchDir second("scratch", 0755);
    EXPECT_NE(first.path(), second.path());
    EXPECT_TRUE(fs::is_empty(first.path()));
    EXPECT_EQ(ModeOf(first.path()), 0700u);
    EXPECT_EQ(ModeOf(second.path()), 0755u);
    EXPECT_EQ(first.path().front(), '/');

    // A read-only subdirectory with a file in it, and a link out of the
    // tree, which is removed and not followed.
    first.Write("text/TOP15.BBS", "old");
    ASSERT_EQ(::chmod(first.Path("text").c_str(), 0555), 0);
    ASSERT_EQ(::symlink(second.path().c_str(), first.Path("out").c_str()), 0);
    second.Write("KEPT", "kept");
    gone = first.path();
    first.Clear();
    EXPECT_TRUE(fs::is_empty(first.path()));
    // Still there, so Clear removed the link and not what it points to.
    EXPECT_EQ(second.Read("KEPT"), "kept");

    first.Write("sub/deeper/x", "x");
    // Without write permission on "sub", a user other than root cannot remove "deeper" until the
    // destructor restores it.
    ASSERT_EQ(::chmod(first.Path("sub").c_str(), 0500), 0);
  }
  EXPECT_FALSE(fs::exists(gone));
}

TEST(ScratchDirTest, LiesBelowTmpdir) {
  ScratchDir outer;
  const char* old = ::getenv("TMPDIR");
  // Copied, as setenv may invalidate the pointer getenv gave.
  const std::optional<std::string> saved =
      old ? std::optional<std::string>(old) : std::nullopt;
  ASSERT_EQ(::setenv("TMPDIR", outer.path().c_str(), 1), 0);
  {
    ScratchDir inner("inner");
    EXPECT_EQ(fs::path(inner.path()).parent_path(), outer.path());
    EXPECT_TRUE(fs::path(inner.path())
                    .filename()
                    .string()
                    .starts_with("vandrell-inner-"));
  }
  {
    ScratchDir pinned("pinned", 0700, kEveryonesTmp);
    EXPECT_EQ(fs::path(pinned.path()).parent_path(), "/tmp");
  }
  EXPECT_TRUE(fs::is_empty(outer.path()));
  // TMPDIR must not go on naming outer, which is removed on return; an unset variable is unset
  // again.
  if (saved) {
    ::setenv("TMPDIR", saved->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace
