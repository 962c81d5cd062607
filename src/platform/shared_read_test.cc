/*
 * Exercises shared opening, file length and positioned reads on real files in a scratch directory.
 * Opens go through OpenAt, which walks the path and hands the result on to OpenSharedRead, so an
 * expected error may come from either step. The lock tests pair such an open with locks taken or
 * tried through the lock_holder helpers.
 */
#include "platform/shared_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testing/lock_holder.h"
#include "testing/scratch_dir.h"

namespace {

// The file at the Linux path `path`, opened for shared reading.
SharedOpenResult OpenAt(const std::string& path) {
  return OpenSharedRead(WalkPath(path, PathSyntax::Linux, PathUse::Read));
}

class SharedReadTest : public ::testing::Test {
 protected:
  ScratchDir dir_{"shared-read"};
};

struct LockCase {
  LockKind kind;
  // The outcome while the lock is held; after its release each case must give Opened.
  SharedOpenOutcome whileHeld;
};

class SharedReadLockTest : public SharedReadTest,
                           public ::testing::WithParamInterface<LockCase> {};

// Write locks of every kind, on any part of the file, keep the reader out
// until they go; read locks, which other readers share, never do.
TEST_P(SharedReadLockTest, RefusedOnlyWhileAnotherProcessHoldsAWriteLock) {
  const std::string path = dir_.Write("USERS.DAT", std::string(1024, 'u'));
  LockHolder holder(path, GetParam().kind);
  SharedOpenResult held = OpenAt(path);
  EXPECT_EQ(held.outcome, GetParam().whileHeld);
  EXPECT_EQ(held.file.is_open(),
            GetParam().whileHeld == SharedOpenOutcome::Opened);
  holder.Release();
  // OpenSharedRead consumed the first walk, so trying again means walking anew. In the read-lock
  // cases `held` is still open here, which also shows that two readers coexist.
  SharedOpenResult freed = OpenAt(path);
  EXPECT_EQ(freed.outcome, SharedOpenOutcome::Opened);
  EXPECT_TRUE(freed.file.is_open());
}

// The probes ask for a read lock and a shared flock, which conflict only with exclusive holders,
// so the last two cases open.
INSTANTIATE_TEST_SUITE_P(
    Locks, SharedReadLockTest,
    ::testing::Values(
        LockCase{LockKind::RecordWrite, SharedOpenOutcome::Locked},
        LockCase{LockKind::WholeFileWrite, SharedOpenOutcome::Locked},
        LockCase{LockKind::OfdWrite, SharedOpenOutcome::Locked},
        LockCase{LockKind::FlockExclusive, SharedOpenOutcome::Locked},
        LockCase{LockKind::RecordRead, SharedOpenOutcome::Opened},
        LockCase{LockKind::FlockShared, SharedOpenOutcome::Opened}));

// The BBS must be able to lock and update the file while it is open here.
TEST_F(SharedReadTest, OpenFileLeavesNoLockBehind) {
  const std::string path = dir_.Write("USERS.DAT", std::string(512, 'u'));
  SharedOpenResult opened = OpenAt(path);
  ASSERT_EQ(opened.outcome, SharedOpenOutcome::Opened);
  // `opened` is still in scope: a shared flock left on its descriptor would conflict with an
  // exclusive one.
  EXPECT_TRUE(OthersCanLockExclusively(path));
}

TEST_F(SharedReadTest, WhatIsNoRegularFileFailsWithoutWaiting) {
  const std::string fifo = dir_.Path("FIFO");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    int error;
  };
  // The first two numbers stand for the kind of entry; the last two come from a walk that stopped.
  const Case cases[] = {
      {dir_.path(), EISDIR},
      {fifo, EINVAL},  // would block a plain open until a writer came
      {dir_.Path("MISSING"), ENOENT},
      {dir_.Write("PLAIN", "x") + "/BELOW", ENOTDIR},
  };
  for (const Case& c : cases) {
    SharedOpenResult result = OpenAt(c.path);
    EXPECT_EQ(result.outcome, SharedOpenOutcome::Failed) << c.path;
    EXPECT_EQ(result.error, c.error) << c.path;
    EXPECT_FALSE(result.file.is_open()) << c.path;
  }
}

TEST_F(SharedReadTest, LengthAndPositionedReads) {
  std::string bytes;
  // The period 251 does not divide 256, so the block at offset 256 starts with 5, not 0, and a
  // read from the wrong block shows.
  for (int i = 0; i < 600; ++i) bytes += static_cast<char>(i % 251);
  SharedOpenResult opened = OpenAt(dir_.Write("DATA", bytes));
  ASSERT_EQ(opened.outcome, SharedOpenOutcome::Opened);
  const Given<std::int64_t> length = FileLength(opened.file);
  EXPECT_EQ(length.error, 0);
  EXPECT_EQ(length.value, 600);

  struct Case {
    std::int64_t offset;
    std::size_t expected;  // bytes the file still has there, up to 256
  };
  // At 512 there are 600 - 512 = 88 bytes left; at 600 and beyond pread returns 0, which is no
  // error.
  for (const Case c : {Case{256, 256}, Case{0, 256}, Case{512, 88},
                       Case{600, 0}, Case{4096, 0}}) {
    unsigned char buffer[256] = {};
    const Given<std::size_t> read = ReadAt(opened.file, c.offset, buffer, 256);
    EXPECT_EQ(read.error, 0) << c.offset;
    ASSERT_EQ(read.value, c.expected) << c.offset;
    // substr throws for a start past the end, such as 4096, hence the separate empty case.
    const std::string expected =
        c.expected == 0
            ? ""
            : bytes.substr(static_cast<std::size_t>(c.offset), c.expected);
    EXPECT_EQ(std::string(buffer, buffer + read.value), expected) << c.offset;
  }
}

TEST_F(SharedReadTest, ReadErrorKeepsItsNumber) {
  // A directory opens read-only, but reading it fails.
  FileHandle directory(::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY));
  ASSERT_TRUE(directory.is_open());
  unsigned char buffer[256];
  const Given<std::size_t> read = ReadAt(directory, 0, buffer, 256);
  EXPECT_EQ(read.error, EISDIR);
  EXPECT_EQ(read.value, 0u);
}

}  // namespace
