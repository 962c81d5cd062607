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

ChildRestriction FaultInjection::Restriction() const {
  // Everything is made into strings before the fork.
  const char* pause = faults_.pause == PausePoint::kFirstFileWrite ? "write"
                      : faults_.pause == PausePoint::kAfterRename  ? "rename"
                                                                   : "";
  const std::string fifos = fifos_.path();
  const std::string flushError = std::to_string(faults_.directoryFlushError);
  const std::string attributeError = std::to_string(faults_.attributeError);
  const char* memory =
      faults_.memory == MemoryRunsOut::kAfterFileFlush ? "fsync"
      : faults_.memory == MemoryRunsOut::kAfterRename  ? "rename"
                                                       : "";
  std::string asan = "verify_asan_link_order=0";
  if (const char* earlier = ::getenv("ASAN_OPTIONS")) {
    asan = std::string(earlier) + ":" + asan;
  }
  const Faults faults = faults_;
  return [=] {
    // The sanitizers' runtime wants to come first; the shim comes before it.
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    ::setenv("LD_PRELOAD", VANDRELL_FAULT_SHIM, 1);
    ::setenv("FAULT_SHIM_FIFOS", fifos.c_str(), 1);
    if (*pause != '\0') ::setenv("FAULT_SHIM_PAUSE", pause, 1);
    if (faults.noUnnamedFiles) ::setenv("FAULT_SHIM_NO_TMPFILE", "1", 1);
    if (faults.noLinking) ::setenv("FAULT_SHIM_NO_LINK", "1", 1);
    if (faults.directoryFlushError != 0) {
      ::setenv("FAULT_SHIM_DIR_FSYNC", flushError.c_str(), 1);
    }
    if (*memory != '\0') ::setenv("FAULT_SHIM_NO_MEMORY", memory, 1);
    if (faults.attributeError != 0) {
      ::setenv("FAULT_SHIM_SETXATTR", attributeError.c_str(), 1);
    }
  };
}

bool FaultInjection::WaitUntilPaused(std::chrono::milliseconds timeout) {
  pollfd p{paused_, POLLIN, 0};
  char byte;
  // Before the shim opens its end, poll may already say "hung up"; only
  // the byte counts.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (::read(paused_, &byte, 1) == 1) return true;
    ::poll(&p, 1, 10);
  }
  ADD_FAILURE() << "the run did not reach its pause point";
  return false;
}

void FaultInjection::Resume() {
  // The shim holds the go FIFO open for reading once it waits.
  const int go =
      ::open(fifos_.Path("go").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (go < 0 || ::write(go, "g", 1) != 1) {
    ADD_FAILURE() << "cannot let the run go on: " << std::strerror(errno);
  }
  if (go >= 0) ::close(go);
}
