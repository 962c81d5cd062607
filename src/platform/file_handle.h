#ifndef VANDRELL_PLATFORM_FILE_HANDLE_H_
#define VANDRELL_PLATFORM_FILE_HANDLE_H_

#include <utility>

#include "platform/failure.h"

/// An open file descriptor, closed when the handle goes.  Move-only.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { Close(); }

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  /// Gives the descriptor up without closing it (to fdopendir, say).
  int Release() { return std::exchange(fd_, -1); }
  /// Closes now (step "closing").
  Failure Close();

 private:
  int fd_ = -1;
};

#endif  // VANDRELL_PLATFORM_FILE_HANDLE_H_
