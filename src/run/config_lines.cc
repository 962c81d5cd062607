/*
 * Reads a configuration from an opened file or from bytes handed over, and cuts it into lines and
 * words. The reading methods look at the next byte through Peek, which refills the buffer when it
 * is used up and gives -1 at the end. Once ended_ is set, by a failure, a Ctrl-Z, the end of the
 * input or Close, it stays set.
 */
#include "run/config_lines.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCarriageReturn = 0x0D;
constexpr int kLineFeed = 0x0A;
constexpr int kEndOfContent = 0x1A;  // Ctrl-Z
constexpr std::size_t kChunk = 4096;

// Blanks and control characters separate the words of line 10.
bool IsSeparator(int b) { return b <= ' '; }

}  // namespace

ConfigLines ConfigLines::Open(const std::string& file) {
  ConfigLines lines;
  int fd;
  // Not blocking while opening: a named pipe without a writer would
  // otherwise hold the open for ever.
  do {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    lines.error_ = errno;
    lines.ended_ = true;
    return lines;
  }
  lines.file_ = FileHandle(fd);
  // Linux opens a directory for reading; the configuration file must not be
  // one.
  struct stat info;
  int failure = 0;
  // Takes O_NONBLOCK off again, so that later reads wait for data instead of failing with EAGAIN.
  if (::fstat(fd, &info) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
    failure = errno;
  } else if (S_ISDIR(info.st_mode)) {
    failure = EISDIR;
  }
  if (failure != 0) {
    lines.error_ = failure;
    lines.ended_ = true;
    lines.file_.Close();
  }
  return lines;
}

ConfigLines ConfigLines::FromBytes(std::string content, int failure) {
  ConfigLines lines;
  lines.buffer_ = std::move(content);
  lines.failure_ = failure;
  return lines;
}

bool ConfigLines::Refill() {
  if (!file_.is_open()) {
    // A failure handed over with the bytes shows up only after they are used up, as a failed read
    // would.
    if (failure_ != 0 && error_ == 0) error_ = failure_;
    return false;
  }
  buffer_.resize(kChunk);
  ssize_t got;
  do {
    got = ::read(file_.fd(), buffer_.data(), kChunk);
  } while (got < 0 && errno == EINTR);
  if (got < 0 && error_ == 0) error_ = errno;
  buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  position_ = 0;
  return got > 0;
}

int ConfigLines::Peek() {
  if (ended_) return -1;
  if (position_ >= buffer_.size() && !Refill()) {
    ended_ = true;
    return -1;
  }
  const int b = static_cast<unsigned char>(buffer_[position_]);
  if (b == kEndOfContent) {
    ended_ = true;
    return -1;
  }
  return b;
}

bool ConfigLines::AtEnd() { return Peek() < 0; }

std::string ConfigLines::ReadLine(std::size_t maxChars) {
  std::string line;
  for (int b = Peek(); b >= 0; b = Peek()) {
    Take();
    if (b == kCarriageReturn) {
      // CR LF is one line end; a line feed without a carriage return stays in the line.
      if (Peek() == kLineFeed) Take();
      break;
    }
    // Characters past the limit are taken but dropped, so the next read starts on the next line.
    if (line.size() < maxChars) line += static_cast<char>(b);
  }
  return line;
}

void ConfigLines::SkipLine() { ReadLine(0); }

std::string ConfigLines::ReadWord(std::size_t maxChars) {
  int b = Peek();
  while (b >= 0 && IsSeparator(b)) {
    Take();
    b = Peek();
  }
  std::string word;
  // A longer word is cut at the limit, and its rest is left for the next read.
  while (b >= 0 && !IsSeparator(b) && word.size() < maxChars) {
    word += static_cast<char>(b);
    Take();
    b = Peek();
  }
  return word;
}

int ConfigLines::Close() {
  ended_ = true;
  return file_.Close();
}
