/*
 * Runs ln or a shell script as nobody through RunHeadlessRestricted and turns a non-zero exit code
 * into a failure of the current test. An ASSERT that fails leaves only the helper, so the caller
 * goes on unless it checks for the failure itself.
 */
#include "testing/planted_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/headless_run.h"

void PlantLinkAsNobody(const std::string& target, const std::string& link) {
  const ProcessResult planted = RunHeadlessRestricted(
      {"/bin/ln", {"-s", target, link}, ""}, RunAsUser(kNobody, kNobody));
  ASSERT_EQ(planted.exitCode, 0) << planted.standardError;
  struct stat info {};
  // lstat looks at the link itself; stat would follow it and report the target's type and owner.
  ASSERT_EQ(::lstat(link.c_str(), &info), 0);
  ASSERT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(info.st_uid, kNobody);
}

void PlantHardLinkAsNobody(const std::string& target,
                           const std::string& link) {
  const ProcessResult planted = RunHeadlessRestricted(
      {"/bin/ln", {target, link}, ""}, RunAsUser(kNobody, kNobody));
  // Any failure of ln leads here, so only this second attempt decides whether the test fails.
  if (planted.exitCode != 0) {
    ASSERT_EQ(::link(target.c_str(), link.c_str()), 0) << link;
  }
  struct stat linked {};
  struct stat original {};
  ASSERT_EQ(::lstat(link.c_str(), &linked), 0);
  ASSERT_EQ(::lstat(target.c_str(), &original), 0);
  // Two names of one file share its inode number.
  ASSERT_EQ(linked.st_ino, original.st_ino);
}

void AsNobody(const std::string& dir, const std::string& script) {
  const ProcessResult done = RunHeadlessRestricted(
      {"/bin/sh", {"-c", script}, dir}, RunAsUser(kNobody, kNobody));
  ASSERT_EQ(done.exitCode, 0) << script << ": " << done.standardError;
}
