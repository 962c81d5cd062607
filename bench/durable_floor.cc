// What a run cannot do without: read the user file in the program's
// 64 KiB blocks, touching each record, and put a new file of the
// bulletin's size in place of the old one durably, as the program does
// (an unnamed file written and flushed, given a hidden name, renamed over
// the old one, the directory flushed).  The benchmark times it beside
// cat and the real program.
//   durable_floor <USERS.DAT> <bulletin>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: durable_floor <USERS.DAT> <bulletin>\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  static unsigned char block[65536];
  unsigned checksum = 0;
  ssize_t got;
  for (off_t at = 0; (got = pread(fd, block, sizeof block, at)) > 0;
       at += got) {
    for (ssize_t r = 0; r + 256 <= got; r += 256) checksum += block[r + 135];
  }
  close(fd);
  // The C library alone, as cat has: no C++ runtime to load.
  const char* target = argv[2];
  const char* slash = std::strrchr(target, '/');
  char dir[4096];
  char hidden[sizeof dir + 32];
  char self[64];
  std::snprintf(dir, sizeof dir, "%.*s",
                slash != nullptr ? static_cast<int>(slash - target) + 1 : 1,
                slash != nullptr ? target : ".");
  std::snprintf(hidden, sizeof hidden, "%s%s", slash != nullptr ? dir : "",
                ".durable-floor-new");
  const int dirFd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int out = openat(dirFd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644);
  static char bytes[4508];
  std::memset(bytes, 'x', sizeof bytes);
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", out);
  if (dirFd < 0 || out < 0 ||
      write(out, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes) ||
      fsync(out) != 0 ||
      linkat(AT_FDCWD, self, AT_FDCWD, hidden, AT_SYMLINK_FOLLOW) != 0 ||
      rename(hidden, target) != 0 || fsync(dirFd) != 0) {
    std::perror("replacing");
    return 1;
  }
  close(out);
  close(dirFd);
  return checksum == 0xFFFFFFFFu ? 3 : 0;
}
