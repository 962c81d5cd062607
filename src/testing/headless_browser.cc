/*
 * Looks for the browser once, at construction, and runs it through RunHeadless with fixed switches
 * placed ahead of the caller's arguments. An empty program_ means that none was found.
 */
#include "testing/headless_browser.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "testing/headless_run.h"

namespace {

// The program `name` on the PATH, or "".
std::string OnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    const std::string candidate =
        std::string(dir.empty() ? "." : dir) + "/" + std::string(name);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return "";
}

}  // namespace

HeadlessBrowser::HeadlessBrowser() {
  if (const char* chosen = std::getenv("VANDRELL_CHROMIUM")) {
    // Taken as it stands, without a check that it can be run. A variable that is set but empty
    // leaves found() false, and PATH is not searched.
    program_ = chosen;
    return;
  }
  program_ = OnPath("chromium");
  if (program_.empty()) program_ = OnPath("chromium-browser");
}

ProcessResult HeadlessBrowser::Run(const std::vector<std::string>& arguments,
                                   const std::string& profileDir) const {
  std::vector<std::string> argv = {
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--user-data-dir=" + profileDir,
  };
  // Chromium's sandbox refuses to start as root; nobody else needs this.
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunHeadless({program_, argv, ""}, std::chrono::minutes(1));
}
