// The least a run over a user file can cost: open it, take its length and
// read each whole 256-byte record with one positioned read, into one
// buffer.  The benchmark times this beside the real program.
//   pread_baseline <USERS.DAT>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pread_baseline <USERS.DAT>\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  unsigned char record[256];
  unsigned checksum = 0;
  const off_t records = status.st_size / 256;
  for (off_t n = 0; n < records; ++n) {
    if (pread(fd, record, sizeof record, n * 256) != sizeof record) {
      std::perror("pread");
      return 1;
    }
    // Touch the bytes, as the program decodes them.
    checksum += record[135];
  }
  close(fd);
  return checksum == 0xFFFFFFFFu ? 3 : 0;
}
