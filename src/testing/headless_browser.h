#ifndef VANDRELL_TESTING_HEADLESS_BROWSER_H_
#define VANDRELL_TESTING_HEADLESS_BROWSER_H_

#include <string>
#include <vector>

#include "testing/program_run.h"

/// A real web browser for the tests of web pages: Chromium without a
/// window.  Each run gets a fresh profile and none of the background
/// traffic (updates, sync, safe browsing) that a closed network refuses;
/// as root it runs without its sandbox, which will not start as root.
class HeadlessBrowser {
 public:
  /// Finds Chromium: $VANDRELL_CHROMIUM when set, else chromium or
  /// chromium-browser on the PATH.  found() says whether there is one.
  HeadlessBrowser();

  bool found() const { return !program_.empty(); }
  const std::string& program() const { return program_; }

  /// Runs the browser on `arguments` (such as "--dump-dom" and a file://
  /// address), with its profile in `profileDir`, which must not exist yet
  /// or be empty.  Fails the test when it does not end within a minute.
  ProcessResult Run(const std::vector<std::string>& arguments,
                    const std::string& profileDir) const;

 private:
  std::string program_;
};

#endif  // VANDRELL_TESTING_HEADLESS_BROWSER_H_
