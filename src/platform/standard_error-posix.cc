#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string>

#include "platform/standard_error.h"

namespace {

// The journal's priorities, as syslog numbers them.
constexpr std::string_view kErrorPriority = "<3>";
constexpr std::string_view kWarningPriority = "<4>";

// JOURNAL_STREAM is "<device>:<inode>", both decimal, as systemd sets it
// for a service whose standard error goes to the journal.  A child with
// standard error redirected elsewhere inherits the variable: only the
// same device and inode count.
bool IsJournalStream(const char* value) {
  if (value == nullptr) return false;
  const std::string_view text(value);
  const std::size_t colon = text.find(':');
  if (colon == text.npos) return false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  const char* const end = text.data() + text.size();
  const auto [deviceEnd, deviceError] =
      std::from_chars(text.data(), text.data() + colon, device);
  const auto [inodeEnd, inodeError] =
      std::from_chars(text.data() + colon + 1, end, inode);
  if (deviceError != std::errc() || deviceEnd != text.data() + colon ||
      inodeError != std::errc() || inodeEnd != end) {
    return false;
  }
  struct stat info {};
  return ::fstat(STDERR_FILENO, &info) == 0 &&
         static_cast<unsigned long long>(info.st_dev) == device &&
         static_cast<unsigned long long>(info.st_ino) == inode;
}

bool StandardErrorIsJournal() {
  static const bool journal = IsJournalStream(std::getenv("JOURNAL_STREAM"));
  return journal;
}

// The line is put together here, without allocating: it may be the report
// that memory ran out.  A line longer than the buffer goes out in pieces.
class LineWriter {
 public:
  void Add(std::string_view text) {
    for (const char c : text) Put(c);
  }
  // Control characters as ^J, ^M, ^I and so on.
  void AddVisible(std::string_view text) {
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F) {
        Put('^');
        Put(static_cast<char>(b ^ 0x40));
      } else {
        Put(c);
      }
    }
  }
  void Send() {
    std::size_t done = 0;
    while (done < size_) {
      const ssize_t n = ::write(STDERR_FILENO, buffer_ + done, size_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    size_ = 0;
  }

 private:
  void Put(char c) {
    if (size_ == sizeof buffer_) Send();
    buffer_[size_++] = c;
  }

  char buffer_[4096];
  std::size_t size_ = 0;
};

}  // namespace

void WriteStandardErrorLine(std::string_view program, ErrorLevel level,
                            std::string_view text) {
  LineWriter line;
  if (StandardErrorIsJournal()) {
    line.Add(level == ErrorLevel::Error ? kErrorPriority : kWarningPriority);
  }
  line.Add(program);
  line.Add(": ");
  if (level == ErrorLevel::Warning) line.Add("warning: ");
  line.AddVisible(text);
  line.Add("\n");
  line.Send();
}
