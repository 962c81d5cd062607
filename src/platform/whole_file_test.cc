#include "platform/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace {

constexpr std::size_t kLimit = 1024 * 1024;

// The file at the Linux path `path`, read whole.
WholeFile ReadAt(const std::string& path, std::size_t limit) {
  WalkedPath walked = WalkPath(path, PathSyntax::Linux, PathUse::Read);
  return ReadWholeFile(walked, limit);
}

class WholeFileTest : public ::testing::Test {
 protected:
  // The iterator's own descriptor on /proc/self/fd is counted as well. It adds the same to each
  // count, so only the difference between two counts means anything.
  static std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
      ++count;
    }
    return count;
  }
  ScratchDir dir_{"whole"};
};

TEST_F(WholeFileTest, ReadsEveryByteAndClosesTheFile) {
  // All 256 byte values, over several of the reader's chunks and not a
  // whole number of them.
  std::string content;
  for (int i = 0; i < 200 * 1024 + 17; ++i) {
    content += static_cast<char>(i * 7 % 256);
  }
  for (const std::string& bytes :
       {std::string(), std::string("\x1A"), std::string("ONE\r\n"), content}) {
    const std::string path = dir_.Write("file.cfg", bytes);
    const std::size_t before = OpenDescriptors();
    const WholeFile whole = ReadAt(path, kLimit);
    EXPECT_EQ(whole.end, FileRead::Whole);
    EXPECT_EQ(whole.error, 0);
    EXPECT_TRUE(whole.bytes == bytes) << bytes.size() << " bytes";
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

TEST_F(WholeFileTest, AFileBeyondTheLimitGivesItsFirstBytesAndFails) {
  struct Case {
    std::size_t bytes;
    std::size_t limit;
    int error;
  };
  for (const Case c : {Case{100, 100, 0}, Case{101, 100, EFBIG}, Case{0, 0, 0},
                       Case{1, 0, EFBIG}, Case{200000, 65536, EFBIG},
                       Case{65536, 65536, 0}, Case{65537, 65536, EFBIG}}) {
    SCOPED_TRACE(::testing::Message()
                 << c.bytes << " bytes, limit " << c.limit);
    std::string content;
    for (std::size_t i = 0; i < c.bytes; ++i) {
      content += static_cast<char>('a' + i % 26);
    }
    const WholeFile whole = ReadAt(dir_.Write("big.cfg", content), c.limit);
    EXPECT_EQ(whole.end, c.error == 0 ? FileRead::Whole : FileRead::ReadFailed);
    EXPECT_EQ(whole.error, c.error);
    EXPECT_TRUE(whole.bytes == content.substr(0, c.limit));
  }
  // A device without end.
  const WholeFile zeros = ReadAt("/dev/zero", 300000);
  EXPECT_EQ(zeros.end, FileRead::ReadFailed);
  EXPECT_EQ(zeros.error, EFBIG);
  EXPECT_EQ(zeros.bytes, std::string(300000, '\0'));
}

TEST_F(WholeFileTest, AFailedOpenReadsNothing) {
  struct Case {
    std::string path;
    int error;
  };
  ASSERT_EQ(::mkdir(dir_.Path("sub").c_str(), 0755), 0);
  for (const Case& c :
       {Case{dir_.Path("missing.cfg"), ENOENT}, Case{dir_.Path("sub"), EISDIR},
        Case{dir_.Path("missing/x.cfg"), ENOENT}}) {
    const std::size_t before = OpenDescriptors();
    const WholeFile whole = ReadAt(c.path, kLimit);
    EXPECT_EQ(whole.end, FileRead::NotOpened) << c.path;
    EXPECT_EQ(whole.error, c.error) << c.path;
    EXPECT_EQ(whole.bytes, "");
    EXPECT_EQ(OpenDescriptors(), before);
  }
}

// A named pipe's writer is started beside the reader and may open it
// after the read has begun; it then sends in pieces, with pauses between.
// Here the writer acts while the reader waits: it opens the pipe at the
// first wait, and sends a piece at each.
TEST_F(WholeFileTest, ANamedPipeIsReadAsItsWriterSendsHoweverLateItComes) {
  const std::string fifo = dir_.Path("fifo.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> pieces = {"LINE ONE\r\n", "LINE TWO\r\n"};
  std::size_t sent = 0;
  int writer = -1;
  WalkedPath walked = WalkPath(fifo, PathSyntax::Linux, PathUse::Read);
  const WholeFile whole =
      ReadWholeFile(walked, kLimit, FileLimit::EveryFile, [&] {
        if (sent == pieces.size()) return;
        if (writer < 0) writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        const std::string& piece = pieces[sent++];
        ASSERT_EQ(::write(writer, piece.data(), piece.size()),
                  static_cast<ssize_t>(piece.size()));
        if (sent == pieces.size()) ::close(writer);
      });
  EXPECT_EQ(sent, pieces.size());
  EXPECT_EQ(whole.end, FileRead::Whole);
  EXPECT_EQ(whole.error, 0);
  EXPECT_EQ(whole.bytes, pieces[0] + pieces[1]);
}

// A pipe nobody writes keeps the reader waiting until the caller ends the
// wait (on Ctrl-C, say), and the file is closed then too.
TEST_F(WholeFileTest, AWaitForAPipesWriterEndsWhenTheCallerThrows) {
  const std::string fifo = dir_.Path("fifo.cfg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Stopped {};
  const std::size_t before = OpenDescriptors();
  int waits = 0;
  {
    WalkedPath walked = WalkPath(fifo, PathSyntax::Linux, PathUse::Read);
    EXPECT_THROW(ReadWholeFile(walked, kLimit, FileLimit::EveryFile,
                               [&] {
                                 if (++waits == 3) throw Stopped{};
                               }),
                 Stopped);
  }
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(WholeFileTest, AFailedReadKeepsItsNumber) {
  // The process's own memory opens like a file, and reading it from byte 0
  // fails: nothing is mapped there.
  if (::access("/proc/self/mem", R_OK) != 0) {
    GTEST_SKIP() << "no /proc/self/mem to read";
  }
  const WholeFile whole = ReadAt("/proc/self/mem", kLimit);
  EXPECT_EQ(whole.end, FileRead::ReadFailed);
  EXPECT_EQ(whole.error, EIO);
  EXPECT_EQ(FailureWords(whole, "/proc/self/mem"),
            "reading /proc/self/mem: Input/output error");
  EXPECT_EQ(whole.bytes, "");
}

}  // namespace
