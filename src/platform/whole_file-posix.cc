#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/failure.h"
#include "platform/file_handle.h"
#include "platform/whole_file.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// How long a pipe may have nothing to read before WhileWaiting is called.
constexpr int kWaitSliceMs = 100;

// Linux opens a directory for reading; a text file must not be one.
int CheckOpened(int fd, struct stat& info) {
  if (::fstat(fd, &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return errno;
  }
  return 0;
}

// Waits until a read of `fd` will not wait.  A read of a named pipe that
// no writer has opened yet ends at once, as at the end of one whose
// writer has gone, so its writer, started beside the reader, is waited
// for here: poll tells the writer's coming, and its going, apart from
// its not having come.  Returns the errno of a failed poll, else 0.
int WaitForBytes(int fd, const WhileWaiting& waiting) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, waiting ? kWaitSliceMs : -1);
    if (ready > 0) return 0;
    if (ready < 0 && errno != EINTR) return errno;
    if (waiting) waiting();
  }
}

// Hands the file's bytes from the current position to its end to `take`,
// at most maxBytes of them; returns the errno of a failed read, EFBIG when
// there is more, else 0 (also when `take` stops the read).  One byte
// beyond the limit is asked for to tell a file of exactly maxBytes from a
// longer one.  The reads go to one buffer on the stack, used again by
// every file read: fresh heap memory for each, made zero and then written
// over, would cost more than the reading.
template <typename Take>
int ReadToEnd(int fd, std::size_t maxBytes, bool regular, Take take,
              const WhileWaiting& waiting) {
  char buffer[kChunk];
  std::size_t done = 0;
  for (;;) {
    if (!regular) {
      if (const int error = WaitForBytes(fd, waiting); error != 0) {
        return error;
      }
    }
    const std::size_t want = std::min(kChunk, maxBytes + 1 - done);
    ssize_t got;
    do {
      got = ::read(fd, buffer, want);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    const auto size = static_cast<std::size_t>(got);
    const std::size_t kept = std::min(size, maxBytes - done);
    if (kept > 0 && !take(std::string_view(buffer, kept))) return 0;
    done += kept;
    if (kept < size) return EFBIG;
    if (got == 0) return 0;
  }
}

// Where the read of `whole` ended, and why, when `error` is not 0.
void EndAt(WholeFile& whole, FileRead end, int error, const char* step) {
  if (error == 0) return;
  whole.end = end;
  whole.error = error;
  whole.step = step;
}

}  // namespace

WholeFile ReadFilePieces(WalkedPath& walked, std::size_t maxBytes,
                         FileLimit limit, const TakePiece& take,
                         const WhileWaiting& waiting) {
  WholeFile whole;
  if (!walked.ended()) {
    EndAt(whole, FileRead::NotOpened, walked.stop->error, "opening");
    whole.answer = StopAnswer(walked);
    return whole;
  }
  FileHandle file = std::move(walked.file);
  struct stat info {};
  EndAt(whole, FileRead::NotOpened, CheckOpened(file.fd(), info), "opening");
  if (whole.error != 0) return whole;
  const bool regular = S_ISREG(info.st_mode);
  const std::size_t size = regular ? static_cast<std::size_t>(info.st_size) : 0;
  // A regular file is read as long as it was when opened; one that grows
  // while it is read fails past that, as a device would.
  if (limit == FileLimit::NotRegularFiles && regular) {
    maxBytes = std::max(maxBytes, size);
  }
  if (take == nullptr) whole.bytes.reserve(std::min(size, maxBytes) + 1);
  const auto keep = [&](std::string_view piece) {
    if (take != nullptr) return take(piece);
    whole.bytes += piece;
    return true;
  };
  EndAt(whole, FileRead::ReadFailed,
        ReadToEnd(file.fd(), maxBytes, regular, keep, waiting), "reading");
  const int closed = file.Close().error;
  if (whole.error == 0) EndAt(whole, FileRead::NotClosed, closed, "closing");
  return whole;
}

WholeFile ReadWholeFile(WalkedPath& walked, std::size_t maxBytes,
                        FileLimit limit, const WhileWaiting& waiting) {
  return ReadFilePieces(walked, maxBytes, limit, nullptr, waiting);
}
