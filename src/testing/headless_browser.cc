/*
 * Finds a Chromium binary and drives it in two ways. A plain run puts the caller's arguments after
 * the common flags and hands back the process result. The accessibility query instead talks to the
 * browser over two pipes: it opens a page, attaches a session, turns page events on, navigates,
 * waits for the load, then fetches the tree and flattens it into a list. One deadline, set when
 * the browser is started, covers that whole conversation.
 */
#include "testing/headless_browser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string_view>

#include "testing/child_process.h"
#include "testing/headless_run.h"

namespace {

// The program `name` on the PATH, or "".
std::string OnPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    // With no colon left, substr takes the rest and the loop breaks below. For "/opt/bin:/usr/bin"
    // the colon is at 8, so the first pass tries /opt/bin and drops 9 characters, leaving
    // /usr/bin.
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
    program_ = chosen;
    return;
  }
  program_ = OnPath("chromium");
  if (program_.empty()) program_ = OnPath("chromium-browser");
}

std::vector<std::string> HeadlessBrowser::Flags(
    const std::string& profileDir) const {
  std::vector<std::string> flags = {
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
  if (geteuid() == 0) flags.push_back("--no-sandbox");
  return flags;
}

ProcessResult HeadlessBrowser::Run(const std::vector<std::string>& arguments,
                                   const std::string& profileDir) const {
  std::vector<std::string> argv = Flags(profileDir);
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunHeadless({program_, argv, ""}, std::chrono::minutes(1));
}

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// A conversation with the browser over --remote-debugging-pipe: commands
// go to its descriptor 3 and answers and events come from its 4, each a
// JSON text ended by a NUL byte.
class DevToolsPipe {
 public:
  DevToolsPipe(const std::string& program, std::vector<std::string> argv)
      : deadline_(Clock::now() + std::chrono::minutes(1)) {
    // A browser that dies makes a write fail, rather than kill the test.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &earlierPipe_);
    int commands[2];
    int answers[2];
    // Close-on-exec keeps the test's ends out of the browser. If it held the write end of its own
    // command pipe, it would see no end of file once the test closes to_.
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe2: " << std::strerror(errno);
      return;
    }
    argv.push_back("--remote-debugging-pipe");
    argv.push_back("about:blank");
    pid_ = SpawnProgram({program, argv, ""}, [&] {
      // Makes the child the leader of a new process group, which the destructor's kill(-pid_)
      // relies on.
      setsid();
      const int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, 0);
      dup2(devNull, 1);
      dup2(devNull, 2);
      // Out of the way first, so that neither lands on the other's place.
      const int in = fcntl(commands[0], F_DUPFD, 10);
      const int out = fcntl(answers[1], F_DUPFD, 10);
      dup2(in, 3);
      dup2(out, 4);
    });
    close(commands[0]);
    close(answers[1]);
    to_ = commands[1];
    from_ = answers[0];
  }

  ~DevToolsPipe() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    if (pid_ > 0) {
      // The browser closes itself on Browser.close; a moment more, then
      // its processes (its own process group) are made to.
      bool ended = false;
      for (int i = 0; i < 50 && !ended; ++i) {
        ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!ended) usleep(100 * 1000);
      }
      // Sent even when the browser has ended, since helper processes in its group may still run.
      // The waitpid after it is for a browser the loop has not reaped.
      kill(-pid_, SIGKILL);
      if (!ended) waitpid(pid_, nullptr, 0);
    }
    sigaction(SIGPIPE, &earlierPipe_, nullptr);
  }

  // Sends a command, to the page's session when given; false when the
  // browser did not take it.
  bool Send(const std::string& method, const json& params = json::object(),
            const std::string& session = "") {
    json command = {{"id", ++lastId_}, {"method", method}, {"params", params}};
    if (!session.empty()) command["sessionId"] = session;
    // dump writes a NUL inside a string as an escape, so the raw byte added here can only mean the
    // end of the message.
    const std::string text = command.dump() + '\0';
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = write(to_, text.data() + at, text.size() - at);
      if (n <= 0) {
        ADD_FAILURE() << "the browser took no " << method;
        return false;
      }
      at += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Sends a command and returns its result, the events before it passed
  // to `onEvent`; null on failure.
  json Call(const std::string& method, const json& params = json::object(),
            const std::string& session = "",
            const std::function<void(const json&)>& onEvent = {}) {
    if (!Send(method, params, session)) return nullptr;
    for (;;) {
      const json message = NextMessage();
      if (message.is_null()) {
        ADD_FAILURE() << "no answer to " << method;
        return nullptr;
      }
      // Commands go out one at a time, so the newest id is the one awaited. Answers to other ids,
      // and events when there is no onEvent, are dropped for good.
      if (message.contains("id") && message["id"] == lastId_) {
        if (message.contains("error")) {
          ADD_FAILURE() << method << ": " << message["error"].dump();
          return nullptr;
        }
        return message["result"];
      }
      if (onEvent && message.contains("method")) onEvent(message);
    }
  }

  // Waits for the event `method` of `session`.
  bool WaitForEvent(const std::string& method, const std::string& session) {
    // Messages read on the way are discarded, and an event that Call has already passed over is
    // not found here. False comes without a test failure; the caller reports it.
    for (;;) {
      const json message = NextMessage();
      if (message.is_null()) return false;
      if (message.value("method", "") == method &&
          message.value("sessionId", "") == session) {
        return true;
      }
    }
  }

 private:
  json NextMessage() {
    for (;;) {
      // One read may bring several messages or part of one. What follows the first NUL stays in
      // buffer_ for the next call, and an unfinished message waits there until a later read
      // completes it.
      const std::size_t end = buffer_.find('\0');
      if (end != std::string::npos) {
        json message = json::parse(buffer_.substr(0, end), nullptr, false);
        buffer_.erase(0, end + 1);
        return message;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline_ - Clock::now());
      if (from_ < 0 || left.count() <= 0) return nullptr;
      pollfd p{from_, POLLIN, 0};
      // A time-out or an interrupted poll goes round again, where the time left is worked out anew
      // and ends the wait at zero.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[65536];
      const ssize_t n = read(from_, chunk, sizeof chunk);
      if (n <= 0) return nullptr;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  Clock::time_point deadline_;
  struct sigaction earlierPipe_ {};
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
  int lastId_ = 0;
  std::string buffer_;
};

}  // namespace

std::vector<AccessibleNode> HeadlessBrowser::AccessibilityTree(
    const std::string& address, const std::string& profileDir) const {
  DevToolsPipe browser(program_, Flags(profileDir));
  const json target =
      browser.Call("Target.createTarget", {{"url", "about:blank"}});
  if (target.is_null()) return {};
  const json attached = browser.Call(
      "Target.attachToTarget",
      {{"targetId", target.value("targetId", "")}, {"flatten", true}});
  if (attached.is_null()) return {};
  const std::string session = attached.value("sessionId", "");
  // The page may have loaded before the navigation's answer comes.
  bool loaded = false;
  const auto onEvent = [&](const json& event) {
    if (event.value("method", "") == "Page.loadEventFired") loaded = true;
  };
  // Page.enable must come first, or the browser sends no load event. The wait is skipped when
  // onEvent has already seen that event, as Call has consumed it. An answer with an empty object
  // is not null and so counts as success.
  if (browser.Call("Page.enable", json::object(), session).is_null() ||
      browser.Call("Page.navigate", {{"url", address}}, session, onEvent)
          .is_null() ||
      (!loaded && !browser.WaitForEvent("Page.loadEventFired", session))) {
    ADD_FAILURE() << "the page did not load: " << address;
    return {};
  }
  const json tree =
      browser.Call("Accessibility.getFullAXTree", json::object(), session);
  browser.Send("Browser.close");
  if (tree.is_null() || !tree.contains("nodes") || tree["nodes"].empty()) {
    return {};
  }
  // The nodes by their ids, walked from the root through their children.
  std::map<std::string, const json*> byId;
  // byId points into `tree`, which must therefore stay alive and unchanged during the walk.
  for (const json& node : tree["nodes"]) {
    byId[node["nodeId"].get<std::string>()] = &node;
  }
  std::vector<AccessibleNode> nodes;
  // Goes depth first, a parent before its children. An ignored node is left out but its children
  // are still visited: if 1 has the child 2, and 2 is ignored and has the child 3, the result is
  // 1, 3.
  const std::function<void(const json&)> walk = [&](const json& node) {
    if (!node.value("ignored", false)) {
      const auto text = [&](const char* field) {
        return node.contains(field) && node[field].contains("value") &&
                       node[field]["value"].is_string()
                   ? node[field]["value"].get<std::string>()
                   : std::string();
      };
      nodes.push_back({text("role"), text("name")});
    }
    for (const json& child : node.value("childIds", json::array())) {
      const auto found = byId.find(child.get<std::string>());
      if (found != byId.end()) walk(*found->second);
    }
  };
  walk(tree["nodes"].front());
  return nodes;
}
