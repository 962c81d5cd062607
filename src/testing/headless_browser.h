#ifndef VANDRELL_TESTING_HEADLESS_BROWSER_H_
#define VANDRELL_TESTING_HEADLESS_BROWSER_H_

#include <string>
#include <vector>

#include "testing/program_run.h"

/// A real web browser for the tests of web pages: Chromium without a
/// window.  Each run gets a fresh profile and none of the background
/// traffic (updates, sync, safe browsing) that a closed network refuses;
/// as root it runs without its sandbox, which will not start as root.
/// A node of a page's accessibility tree, as the browser gives it to a
/// screen reader.
struct AccessibleNode {
  /// Chromium's role: "RootWebArea" (the page, named by its title),
  /// "StaticText" (a piece of text, named by what it reads) and so on.
  std::string role;
  std::string name;
};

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

  /// The page at `address` as a screen reader is given it: the nodes of its
  /// accessibility tree that are not ignored (aria-hidden, say), in the
  /// tree's order, once the page has loaded.  Asked over the DevTools
  /// protocol (Accessibility.getFullAXTree), with the profile in
  /// `profileDir` as for Run.  Fails the test, and gives no nodes, when the
  /// browser does not answer within a minute.
  std::vector<AccessibleNode> AccessibilityTree(
      const std::string& address, const std::string& profileDir) const;

 private:
  std::vector<std::string> Flags(const std::string& profileDir) const;

  std::string program_;
};

#endif  // VANDRELL_TESTING_HEADLESS_BROWSER_H_
