/*
 * Runs ln as nobody in a child process, then checks that the result is a symbolic link with that
 * owner.
 */
#include "testing/planted_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testing/headless_run.h"

void PlantLinkAsNobody(const std::string& target, const std::string& link) {
  const ProcessResult planted = RunHeadlessRestricted(
      {"/bin/ln", {"-s", target, link}, ""}, RunAsUser(kNobody, kNobody));
  ASSERT_EQ(planted.exitCode, 0) << planted.standardError;
  struct stat info {};
  // lstat examines the link itself; stat would follow it to the target.
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  ASSERT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(info.st_uid, kNobody);
}
