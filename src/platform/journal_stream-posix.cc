/*
 * Compares the device and inode named in JOURNAL_STREAM with what fstat gives for a standard
 * descriptor, and keeps each answer in a function-local static, so a later redirection goes
 * unnoticed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

#include "platform/journal_stream.h"

namespace {

// JOURNAL_STREAM is "<device>:<inode>", both decimal.
bool IsJournalStream(const char* value, int fd) {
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
  // Each number must fill its whole field: "8:12x" stops before the end and "8:" holds no inode
  // digits, so both are turned down.
  if (deviceError != std::errc() || deviceEnd != text.data() + colon ||
      inodeError != std::errc() || inodeEnd != end) {
    return false;
  }
  struct stat info {};
  // A closed descriptor makes fstat fail and so counts as not the journal.
  return ::fstat(fd, &info) == 0 &&
         static_cast<unsigned long long>(info.st_dev) == device &&
         static_cast<unsigned long long>(info.st_ino) == inode;
}

}  // namespace

bool StandardOutputIsJournal() {
  static const bool journal =
      IsJournalStream(std::getenv("JOURNAL_STREAM"), STDOUT_FILENO);
  return journal;
}

bool StandardErrorIsJournal() {
  static const bool journal =
      IsJournalStream(std::getenv("JOURNAL_STREAM"), STDERR_FILENO);
  return journal;
}
