/*
 * Lays out a runnable directory for one test. The constructor makes the directories first, because
 * the files written later go into them, then writes the default configuration.
 */
#include "testing/bbs_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

BbsTree::BbsTree(std::string_view label, mode_t mode, std::string_view parent)
    : dir_(label, mode, parent) {
  std::filesystem::create_directories(dir_.Path("node1/MWORK"));
  std::filesystem::create_directories(TextDir());
  WriteConfig({});
}

void BbsTree::WriteConfig(const ConfigText& config) const {
  WriteFile(ConfigPath(), config.Text());
}

void BbsTree::WriteUsers(const UserFileBuilder& users) const {
  ASSERT_TRUE(users.WriteTo(UsersPath()));
  // chmod sets these bits whatever the umask. When the write before it fails, the ASSERT has
  // already left the function.
  ASSERT_EQ(::chmod(UsersPath().c_str(), 0644), 0);
}

ProgramRun BbsTree::Run() const {
  return {VANDRELL_BINARY, {"vandrell"}, dir_.path()};
}
