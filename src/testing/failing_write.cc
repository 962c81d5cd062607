/*
 * Makes a write function that passes data to the real write until a byte budget is spent, then
 * fails.
 */
#include "testing/failing_write.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

WriteCall FailingWrite(std::size_t allowed, int error, std::size_t chunk,
                       ssize_t answer) {
  // Copies of the returned function share this counter and so spend one budget.
  auto taken = std::make_shared<std::size_t>(0);
  return [=](int fd, const void* data, std::size_t size) -> ssize_t {
    if (*taken >= allowed) {
      errno = error;
      return answer;
    }
    // With 1000 allowed and chunks of 512, large writes pass 512, then 488, then fail.
    const std::size_t n = std::min({size, chunk, allowed - *taken});
    const ssize_t written = ::write(fd, data, n);
    if (written > 0) *taken += static_cast<std::size_t>(written);
    return written;
  };
}
