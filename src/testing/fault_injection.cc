/*
 * Turns the requested faults into environment variables for the preloaded shim, and stops and
 * restarts the run over two FIFOs in a scratch directory. Construction makes the FIFOs, and the
 * environment built from them goes to the child before it executes the program. WaitUntilPaused
 * then reads the shim's line from "paused", and Resume answers with a byte on "go", so Resume has
 * to follow a successful wait. The shim's trace lands in the same directory, where CommitCalls
 * reads it back.
 */
#include "testing/fault_injection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A TriBBS user record's size: the shim counts the user file in bytes.
constexpr long long kRecordBytes = 256;

}  // namespace

FaultInjection::FaultInjection(const Faults& faults) : faults_(faults) {
  if (::mkfifo(fifos_.Path("paused").c_str(), 0600) != 0 ||
      ::mkfifo(fifos_.Path("go").c_str(), 0600) != 0) {
    ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    return;
  }
  // Open before the run starts, so the shim's open for writing never waits.
  paused_ =
      ::open(fifos_.Path("paused").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (paused_ < 0) ADD_FAILURE() << "open: " << std::strerror(errno);
}

FaultInjection::~FaultInjection() {
  if (paused_ >= 0) ::close(paused_);
}

std::vector<std::string> FaultInjection::Environment() const {
  // An empty string here means that no pause is asked for, and the variable is then left out.
  const char* pause = faults_.pause == PausePoint::FirstFileWrite ? "write"
                      : faults_.pause == PausePoint::AfterRename  ? "rename"
                      : faults_.pause == PausePoint::RecordRead   ? "pread"
                                                                  : "";
  const char* memory = faults_.memory == MemoryRunsOut::AfterFileFlush ? "fsync"
                       : faults_.memory == MemoryRunsOut::AfterRename ? "rename"
                                                                      : "";
  std::string asan = "verify_asan_link_order=0";
  if (const char* earlier = ::getenv("ASAN_OPTIONS")) {
    asan = std::string(earlier) + ":" + asan;
  }
  // The sanitizers' runtime wants to come first; the shim comes before it.
  std::vector<std::string> words = {"ASAN_OPTIONS=" + asan,
                                    "LD_PRELOAD=" VANDRELL_FAULT_SHIM,
                                    "FAULT_SHIM_FIFOS=" + fifos_.path()};
  const auto add = [&](const char* name, const std::string& value) {
    words.push_back(std::string(name) + "=" + value);
  };
  if (*pause != '\0') add("FAULT_SHIM_PAUSE", pause);
  // The shim counts bytes from 0, records count from 1: record 16 becomes (16 - 1) * 256 = 3840.
  if (faults_.pause == PausePoint::RecordRead) {
    add("FAULT_SHIM_PAUSE_AT",
        std::to_string((faults_.pauseAtRecord - 1) * kRecordBytes));
  }
  if (faults_.badRecord > 0) {
    add("FAULT_SHIM_READ_FAIL", std::to_string(faults_.readError));
    add("FAULT_SHIM_READ_FAIL_AT",
        std::to_string((faults_.badRecord - 1) * kRecordBytes));
  }
  if (faults_.recordsPerSecond > 0) {
    add("FAULT_SHIM_READ_RATE",
        std::to_string(faults_.recordsPerSecond * kRecordBytes));
  }
  if (faults_.noUnnamedFiles) add("FAULT_SHIM_NO_TMPFILE", "1");
  if (faults_.noLinking) add("FAULT_SHIM_NO_LINK", "1");
  if (faults_.noKeepSize) add("FAULT_SHIM_NO_KEEP_SIZE", "1");
  if (faults_.directoryFlushError != 0) {
    add("FAULT_SHIM_DIR_FSYNC", std::to_string(faults_.directoryFlushError));
  }
  // Zero must leave the variable unset: the shim tests only its presence, so even "0" would make
  // each renameat fail.
  if (faults_.renameError != 0) {
    add("FAULT_SHIM_RENAME", std::to_string(faults_.renameError));
  }
  if (*memory != '\0') add("FAULT_SHIM_NO_MEMORY", memory);
  if (faults_.attributeError != 0) {
    add("FAULT_SHIM_SETXATTR", std::to_string(faults_.attributeError));
  }
  add("FAULT_SHIM_TRACE", fifos_.Path("commit-calls"));
  if (faults_.killAtCommitCall > 0) {
    add("FAULT_SHIM_KILL_AT", std::to_string(faults_.killAtCommitCall));
  }
  if (faults_.failReservation > 0) {
    add("FAULT_SHIM_RESERVE_FAIL", std::to_string(faults_.failReservation));
  }
  if (faults_.missingLibrary != nullptr) {
    add("FAULT_SHIM_NO_LIBRARY", faults_.missingLibrary);
  }
  return words;
}

ChildRestriction FaultInjection::Restriction() const {
  // Everything is made into strings before the fork.
  std::vector<std::pair<std::string, std::string>> variables;
  for (const std::string& word : Environment()) {
    // Only the first '=' separates: "ASAN_OPTIONS=verify_asan_link_order=0" keeps
    // "verify_asan_link_order=0" whole as its value.
    const std::size_t equals = word.find('=');
    variables.emplace_back(word.substr(0, equals), word.substr(equals + 1));
  }
  // The strings are captured by value, so the function does not depend on this object's lifetime.
  // LD_PRELOAD takes effect when the child executes the program.
  return [variables] {
    for (const auto& [name, value] : variables) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  };
}

// The FIFOs have mode 0600, so their owner must change for `uid` to open them. Owning the
// directory also lets the run create its trace file there. The group stays as it was.
void FaultInjection::LetIn(uid_t uid) const {
  for (const std::string& path :
       {fifos_.path(), fifos_.Path("paused"), fifos_.Path("go")}) {
    if (::chown(path.c_str(), uid, static_cast<gid_t>(-1)) != 0) {
      ADD_FAILURE() << "chown " << path << ": " << std::strerror(errno);
    }
  }
}

bool FaultInjection::WaitUntilPaused(std::chrono::milliseconds timeout) {
  pollfd p{paused_, POLLIN, 0};
  std::string said;
  // Before the shim opens its end, poll may already say "hung up"; only
  // the line counts.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    char byte;
    // `said` lives outside this loop, so a line that arrives in pieces is still put together.
    while (::read(paused_, &byte, 1) == 1) {
      if (byte != '\n') {
        said += byte;
        continue;
      }
      // Offset 3840 gives 3840 / 256 + 1 = record 16. Other pauses send 0, which gives 1.
      pausedAtRecord_ = static_cast<int>(std::stoll(said) / kRecordBytes) + 1;
      return true;
    }
    ::poll(&p, 1, 10);
  }
  ADD_FAILURE() << "the run did not reach its pause point";
  return false;
}

// Without a reader, the non-blocking open fails with ENXIO, so a call made too early fails the
// test instead of hanging it. The shim opens "go" before it reports the pause, so a reader exists
// once WaitUntilPaused has returned true.
void FaultInjection::Resume() {
  // The shim holds the go FIFO open for reading once it waits.
  const int go =
      ::open(fifos_.Path("go").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (go < 0 || ::write(go, "g", 1) != 1) {
    ADD_FAILURE() << "cannot let the run go on: " << std::strerror(errno);
  }
  if (go >= 0) ::close(go);
}

std::vector<std::string> FaultInjection::CommitCalls() const {
  std::vector<std::string> calls;
  const std::string trace = ReadFile(fifos_.Path("commit-calls"));
  for (std::size_t at = 0; at < trace.size();) {
    const std::size_t end = trace.find('\n', at);
    calls.push_back(trace.substr(at, end - at));
    // Stepping past the newline ends the loop after a final one, so "open\nwrite\n" gives two
    // names and no empty third.
    at = end == std::string::npos ? trace.size() : end + 1;
  }
  return calls;
}
