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
      {Reading, EPERM, 100},
      {Reading, ENOENT, 100},
      {Reading, ESRCH, 100},
      {Reading, EINTR, 100},
      {Reading, EIO, 100},
      {Reading, ENXIO, 100},
      // E2BIG is 7, the code --check ends with for warnings.
      {Reading, E2BIG, 100},
      {Writing, E2BIG, 101},
      {Reading, 100, 100},
      {Reading, 101, 100},
      {Writing, EPERM, 101},
      {Writing, EIO, 101},
      {Writing, 100, 101},
      {Writing, 101, 101},
      {Reading, 0, 100},
      {Writing, 255, 101},
      // The rest keep the system's number.
      {Reading, EISDIR, EISDIR},
      {Reading, ENOMEM, ENOMEM},
      {Writing, EMFILE, EMFILE},
      {Writing, ENOSPC, ENOSPC},
      {Reading, 99, 99},
      {Writing, 102, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) +
                 (c.io == Reading ? " reading" : " writing"));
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
