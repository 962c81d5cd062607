#include "config/runtime_failure.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "console/model_console.h"
#include "testing/run_end_of.h"

namespace {

TEST(RuntimeFailureTest, NumbersABatchScriptWouldMistakeEndWith100Or101) {
  using enum FailedIo;
  struct Case {
    FailedIo io;
    int number;
    int code;
  };
  const Case cases[] = {
      // EPERM would read as "locked, try again", ENOENT as fatal error 2
      // or 5's 2, EIO as fatal error 5's number; 100 and 101 are taken.
      {kReading, EPERM, 100},
      {kReading, ENOENT, 100},
      {kReading, ESRCH, 100},
      {kReading, EINTR, 100},
      {kReading, EIO, 100},
      {kReading, ENXIO, 100},
      // E2BIG is 7, the code --check ends with for warnings.
      {kReading, E2BIG, 100},
      {kWriting, E2BIG, 101},
      {kReading, 100, 100},
      {kReading, 101, 100},
      {kWriting, EPERM, 101},
      {kWriting, EIO, 101},
      {kWriting, 100, 101},
      {kWriting, 101, 101},
      {kReading, 0, 100},
      {kWriting, 255, 101},
      // The rest keep the system's number.
      {kReading, EISDIR, EISDIR},
      {kReading, ENOMEM, ENOMEM},
      {kWriting, EMFILE, EMFILE},
      {kWriting, ENOSPC, ENOSPC},
      {kReading, 99, 99},
      {kWriting, 102, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) +
                 (c.io == kReading ? " reading" : " writing"));
    EXPECT_EQ(RuntimeFailureCode(c.io, c.number), c.code);
    ModelConsole console;
    // The notice shows the exit code, so the two never disagree.
    EXPECT_EQ(RunEndOf([&] {
                ReportRuntimeFailure(console, c.io, c.number, "doing it");
              }),
              c.code);
    EXPECT_EQ(console.screen().Text(),
              "Runtime error " + std::to_string(c.code) + ": doing it.\n");
  }
}

}  // namespace
