#include <errno.h>
#include <unistd.h>

#include "platform/file_handle.h"

Failure FileHandle::Close() {
  if (fd_ < 0) return {};
  const int fd = std::exchange(fd_, -1);
  // A close interrupted by a signal has still released the descriptor on
  // Linux, so it is never retried.
  if (::close(fd) == 0 || errno == EINTR) return {};
  return {errno, "closing"};
}
