#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/file_handle.h"
#include "platform/whole_file.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// Linux opens a directory for reading; a text file must not be one.  Once
// open, reads wait for a pipe's writer like those of any file.
int CheckOpened(int fd, struct stat& info) {
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return errno;
  }
  return 0;
}

// Appends the file's bytes from the current position to its end, at most
// maxBytes of them; returns the errno of a failed read, EFBIG when there is
// more, else 0.  One byte beyond the limit is asked for to tell a file of
// exactly maxBytes from a longer one.  The reads go to one buffer on the
// stack, used again by every file read: fresh heap memory for each, made
// zero and then written over, would cost more than the reading.
int ReadToEnd(int fd, std::size_t maxBytes, std::size_t sizeHint,
              std::string& bytes) {
  bytes.reserve(std::min(sizeHint, maxBytes) + 1);
  char buffer[kChunk];
  for (;;) {
    const std::size_t want = std::min(kChunk, maxBytes + 1 - bytes.size());
    ssize_t got;
    do {
      got = ::read(fd, buffer, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    bytes.append(buffer, static_cast<std::size_t>(got));
    if (bytes.size() > maxBytes) {
      bytes.resize(maxBytes);
      return EFBIG;
    }
    if (got == 0) return 0;
  }
}

}  // namespace

WholeFile ReadWholeFile(WalkedPath& walked, std::size_t maxBytes,
                        FileLimit limit) {
  WholeFile whole;
  if (!walked.ended()) {
    whole.openError = walked.stop->error;
    whole.openAnswer = StopAnswer(walked);
    return whole;
  }
  FileHandle file = std::move(walked.file);
  struct stat info {};
  whole.openError = CheckOpened(file.fd(), info);
  if (whole.openError != 0) {
    whole.openAnswer = std::strerror(whole.openError);
    return whole;
  }
  // A regular file is read as long as it was when opened; one that grows
  // while it is read fails past that, as a device would.
  if (limit == FileLimit::NotRegularFiles && S_ISREG(info.st_mode)) {
    maxBytes = std::max(maxBytes, static_cast<std::size_t>(info.st_size));
  }
  whole.readError = ReadToEnd(
      file.fd(), maxBytes,
      S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0,
      whole.bytes);
  whole.closeError = file.Close();
  return whole;
}
