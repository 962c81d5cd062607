// A library preloaded (LD_PRELOAD) into the program under test to put it in
// the situations a test cannot make with real disks alone.  It stands
// between the program and a few C library calls and changes their
// behaviour as the environment asks:
//
//   FAULT_SHIM_PAUSE=write      the first write(2) to a regular file waits
//   FAULT_SHIM_PAUSE=rename     the first renameat(2) that succeeds waits
//                               afterwards
//   FAULT_SHIM_PAUSE=pread      the first pread(2) that would read byte N
//   FAULT_SHIM_PAUSE_AT=N       of its file waits before it reads
//   FAULT_SHIM_READ_FAIL=N      pread(2) of the 256 bytes from byte M of
//   FAULT_SHIM_READ_FAIL_AT=M   its file fails with errno N, one before
//                               them stops short of them
//   FAULT_SHIM_READ_RATE=N      pread(2) hands out N bytes a second at
//                               most, as a slow or busy disk would, and
//                               no faster after a pause
//   FAULT_SHIM_FIFOS=DIR        where the waiting is arranged: the shim
//                               writes a line to the FIFO DIR/paused (the
//                               offset of the read that waits, else 0),
//                               then waits for a byte on DIR/go
//   FAULT_SHIM_NO_TMPFILE=1     open(2) with O_TMPFILE fails: EOPNOTSUPP,
//                               as on a file system without unnamed files
//   FAULT_SHIM_NO_LINK=1        linkat(2) fails: ENOENT through /proc and
//                               EPERM by AT_EMPTY_PATH, as without /proc
//   FAULT_SHIM_DIR_FSYNC=N      fsync(2) of a directory fails with errno N
//   FAULT_SHIM_RENAME=N         renameat(2) fails with errno N
//   FAULT_SHIM_SETXATTR=N       fsetxattr(2) fails with errno N: no ACL or
//                               extended attribute can be set
//   FAULT_SHIM_NO_MEMORY=fsync  from the first fsync(2) of a regular file
//                               on (the new bulletin flushed), every
//                               malloc, calloc and realloc fails (ENOMEM)
//   FAULT_SHIM_NO_MEMORY=rename the same from the first renameat(2) that
//                               succeeds (the new bulletin in place) on
//   FAULT_SHIM_TRACE=FILE       from the point of no return on (the stop
//                               signals blocked, SIGTERM among them), each
//                               call the commit makes (open, openat, write,
//                               fallocate, posix_fallocate, ftruncate,
//                               fsync, renameat, linkat, unlinkat, close) is
//                               written to FILE as a line: its name
//   FAULT_SHIM_KILL_AT=N        the N-th of those calls, counted from 1, is
//                               not made: the process kills itself with
//                               SIGKILL instead
//   FAULT_SHIM_RESERVE_FAIL=K   the K-th fallocate or posix_fallocate, from
//                               the start of the run, fails with ENOSPC
//   FAULT_SHIM_NO_KEEP_SIZE=1   fallocate(2) with FALLOC_FL_KEEP_SIZE fails:
//                               EOPNOTSUPP, as on a file system that can
//                               reserve room only by lengthening the file
//   FAULT_SHIM_NO_LIBRARY=NAME  dlopen(3) of NAME fails, as where that
//                               library is not installed
//
// The failing allocator stands in for the C library's own, which it calls
// under its other names; it cannot serve a sanitizer's build, whose
// runtime has an allocator of its own, so there (FAULT_SHIM_NO_ALLOCATOR)
// it is left out and the program keeps the sanitizer's.
//
// Waiting on a FIFO instead of sleeping lets a test act at an exact point
// of the run (send a signal, kill the program, run a second one) and then
// let it go on.  Built without the sanitizers; it only forwards calls.
// The C library's checking wrappers would stand in for the calls defined
// here.  The file interface is the C library's default one, so that each
// function below is the symbol of its name: the build asks for 64-bit file
// offsets, which would turn open into open64 and pread into pread64; the
// 64-bit names stand beside the plain ones instead.
#undef _FORTIFY_SOURCE
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);
}

namespace {

// Set once memory is to run out; read by the allocator.
bool noMemory = false;
// Set at the point of no return: the calls from there on are the commit's.
bool committing = false;

// Memory runs out from here on when FAULT_SHIM_NO_MEMORY names `when`.
void MemoryRunsOutAfter(const char* when) {
  const char* asked = ::getenv("FAULT_SHIM_NO_MEMORY");
  if (asked != nullptr && ::strcmp(asked, when) == 0) noMemory = true;
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using RenameAtFn = int (*)(int, const char*, int, const char*);
using FsyncFn = int (*)(int);
using LinkAtFn = int (*)(int, const char*, int, const char*, int);
using FsetxattrFn = int (*)(int, const char*, const void*, size_t, int);
using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using Pread64Fn = ssize_t (*)(int, void*, size_t, off64_t);

bool Asked(const char* variable, const char* value) {
  const char* set = ::getenv(variable);
  return set != nullptr && ::strcmp(set, value) == 0;
}

// Says "paused" on DIR/paused, with the offset of the read that waits (0
// for any other call), and waits for a byte on DIR/go.  The go FIFO is
// opened for reading and writing, so the open never waits and the read
// waits for the test's byte even before the test has opened it.
void Pause(long long offset = 0) {
  const char* dir = ::getenv("FAULT_SHIM_FIFOS");
  if (dir == nullptr) return;
  static const OpenFn open = Real<OpenFn>("open");
  static const WriteFn write = Real<WriteFn>("write");
  char path[4096];
  ::snprintf(path, sizeof path, "%s/go", dir);
  const int go = open(path, O_RDWR | O_CLOEXEC);
  ::snprintf(path, sizeof path, "%s/paused", dir);
  const int paused = open(path, O_WRONLY | O_CLOEXEC);
  if (go < 0 || paused < 0) ::abort();
  char said[32];
  const int length = ::snprintf(said, sizeof said, "%lld\n", offset);
  while (write(paused, said, static_cast<size_t>(length)) < 0 &&
         errno == EINTR) {
  }
  ::close(paused);
  char byte;
  while (::read(go, &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(go);
}

bool IsRegular(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

bool RefusedUnnamed(int flags) {
  if ((flags & O_TMPFILE) != O_TMPFILE ||
      !Asked("FAULT_SHIM_NO_TMPFILE", "1")) {
    return false;
  }
  errno = EOPNOTSUPP;
  return true;
}

bool KeepSizeRefused(int mode) {
  if ((mode & FALLOC_FL_KEEP_SIZE) == 0 ||
      !Asked("FAULT_SHIM_NO_KEEP_SIZE", "1")) {
    return false;
  }
  errno = EOPNOTSUPP;
  return true;
}

long long NumberIn(const char* variable) {
  const char* set = ::getenv(variable);
  return set != nullptr ? ::atoll(set) : -1;
}

// One call of the commit's, `name`, about to be made: traced, or where it
// is the one asked for, the end of the process.
void CommitCall(const char* name) {
  if (!committing) return;
  static long long count = 0;
  ++count;
  if (const char* trace = ::getenv("FAULT_SHIM_TRACE")) {
    static const OpenFn open = Real<OpenFn>("open");
    static const WriteFn write = Real<WriteFn>("write");
    using CloseFn = int (*)(int);
    static const CloseFn close = Real<CloseFn>("close");
    const int fd = open(trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
      char line[64];
      const int length = ::snprintf(line, sizeof line, "%s\n", name);
      if (write(fd, line, static_cast<size_t>(length)) < 0) {
        // The trace is the test's; the run goes on without it.
      }
      close(fd);
    }
  }
  static const long long killAt = NumberIn("FAULT_SHIM_KILL_AT");
  if (count == killAt) ::kill(::getpid(), SIGKILL);
}

// Whether this reservation, counted from the start of the run, is the one
// to fail.
bool FailedReservation() {
  static long long count = 0;
  static const long long failAt = NumberIn("FAULT_SHIM_RESERVE_FAIL");
  return ++count == failAt;
}

// Waits before the read that would take byte FAULT_SHIM_PAUSE_AT.
void BeforeRead(long long offset, size_t size) {
  static bool paused = false;
  if (paused || !Asked("FAULT_SHIM_PAUSE", "pread")) return;
  static const long long at = NumberIn("FAULT_SHIM_PAUSE_AT");
  if (at >= offset && at < offset + static_cast<long long>(size)) {
    paused = true;
    Pause(offset);
  }
}

// Holds each read back until its bytes are due at FAULT_SHIM_READ_RATE
// bytes a second after those before.  A read that comes late (the program
// was busy, or paused) makes up a moment's lateness, not more.
void AfterRead(ssize_t n) {
  static const long long rate = NumberIn("FAULT_SHIM_READ_RATE");
  if (rate <= 0 || n <= 0) return;
  constexpr long long kSecond = 1000000000LL;
  constexpr long long kMoment = kSecond / 20;
  static long long due = 0;  // in nanoseconds of the monotonic clock
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  due = std::max(due, now.tv_sec * kSecond + now.tv_nsec - kMoment) +
        n * kSecond / rate;
  const timespec until{static_cast<time_t>(due / kSecond),
                       static_cast<long>(due % kSecond)};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) ==
         EINTR) {
  }
}

// A read of the 256 bytes from FAULT_SHIM_READ_FAIL_AT on fails with errno
// FAULT_SHIM_READ_FAIL, as over a bad sector: a read that begins before
// them hands out the bytes up to them, one that begins among them fails.
bool FailedRead(long long offset, size_t& size) {
  static const long long error = NumberIn("FAULT_SHIM_READ_FAIL");
  static const long long at = NumberIn("FAULT_SHIM_READ_FAIL_AT");
  if (error <= 0 || at < 0) return false;
  constexpr long long kBadBytes = 256;
  if (offset >= at && offset < at + kBadBytes) {
    errno = static_cast<int>(error);
    return true;
  }
  if (offset < at && at < offset + static_cast<long long>(size)) {
    size = static_cast<size_t>(at - offset);
  }
  return false;
}

// pread or pread64, whichever `real` is, between the faults asked for.
template <typename Offset, typename Fn>
ssize_t Read(Fn real, int fd, void* buffer, size_t size, Offset offset) {
  BeforeRead(offset, size);
  if (FailedRead(offset, size)) return -1;
  const ssize_t n = real(fd, buffer, size, offset);
  const int error = errno;
  AfterRead(n);
  errno = error;
  return n;
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
             ? static_cast<mode_t>(va_arg(args, int))
             : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  CommitCall("open");
  if (RefusedUnnamed(flags)) return -1;
  static const OpenFn real = Real<OpenFn>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  CommitCall("open");
  if (RefusedUnnamed(flags)) return -1;
  static const OpenFn real = Real<OpenFn>("open64");
  return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  CommitCall("openat");
  if (RefusedUnnamed(flags)) return -1;
  static const OpenAtFn real = Real<OpenAtFn>("openat");
  return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeOf(flags, args);
  va_end(args);
  CommitCall("openat");
  if (RefusedUnnamed(flags)) return -1;
  static const OpenAtFn real = Real<OpenAtFn>("openat64");
  return real(dir, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
  CommitCall("write");
  static bool paused = false;
  if (!paused && Asked("FAULT_SHIM_PAUSE", "write") && IsRegular(fd)) {
    paused = true;
    Pause();
  }
  static const WriteFn real = Real<WriteFn>("write");
  return real(fd, data, size);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  CommitCall("renameat");
  if (const char* refused = ::getenv("FAULT_SHIM_RENAME")) {
    errno = ::atoi(refused);
    return -1;
  }
  static const RenameAtFn real = Real<RenameAtFn>("renameat");
  const int result = real(fromDir, from, toDir, to);
  const int error = errno;
  static bool paused = false;
  if (result == 0 && !paused && Asked("FAULT_SHIM_PAUSE", "rename")) {
    paused = true;
    Pause();
  }
  if (result == 0) MemoryRunsOutAfter("rename");
  errno = error;
  return result;
}

int fsync(int fd) {
  CommitCall("fsync");
  const char* error = ::getenv("FAULT_SHIM_DIR_FSYNC");
  if (error != nullptr && IsDirectory(fd)) {
    errno = ::atoi(error);
    return -1;
  }
  static const FsyncFn real = Real<FsyncFn>("fsync");
  const int result = real(fd);
  const int saved = errno;
  if (result == 0 && IsRegular(fd)) MemoryRunsOutAfter("fsync");
  errno = saved;
  return result;
}

#ifndef FAULT_SHIM_NO_ALLOCATOR
void* malloc(size_t size) {
  if (noMemory) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  if (noMemory) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(count, size);
}

void* realloc(void* old, size_t size) {
  if (noMemory) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(old, size);
}
#endif

int linkat(int fromDir, const char* from, int toDir, const char* to,
           int flags) {
  CommitCall("linkat");
  if (Asked("FAULT_SHIM_NO_LINK", "1")) {
    errno = (flags & AT_EMPTY_PATH) != 0 ? EPERM : ENOENT;
    return -1;
  }
  static const LinkAtFn real = Real<LinkAtFn>("linkat");
  return real(fromDir, from, toDir, to, flags);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size,
              int flags) {
  if (const char* error = ::getenv("FAULT_SHIM_SETXATTR")) {
    errno = ::atoi(error);
    return -1;
  }
  static const FsetxattrFn real = Real<FsetxattrFn>("fsetxattr");
  return real(fd, name, value, size, flags);
}

void* dlopen(const char* file, int flags) {
  const char* missing = ::getenv("FAULT_SHIM_NO_LIBRARY");
  if (missing != nullptr && file != nullptr && ::strcmp(file, missing) == 0) {
    return nullptr;
  }
  using DlopenFn = void* (*)(const char*, int);
  static const DlopenFn real = Real<DlopenFn>("dlopen");
  return real(file, flags);
}

int close(int fd) {
  CommitCall("close");
  using CloseFn = int (*)(int);
  static const CloseFn real = Real<CloseFn>("close");
  return real(fd);
}

int unlinkat(int dir, const char* path, int flags) {
  CommitCall("unlinkat");
  using UnlinkAtFn = int (*)(int, const char*, int);
  static const UnlinkAtFn real = Real<UnlinkAtFn>("unlinkat");
  return real(dir, path, flags);
}

int ftruncate(int fd, off_t size) {
  CommitCall("ftruncate");
  using FtruncateFn = int (*)(int, off_t);
  static const FtruncateFn real = Real<FtruncateFn>("ftruncate");
  return real(fd, size);
}

int ftruncate64(int fd, off64_t size) {
  CommitCall("ftruncate");
  using Ftruncate64Fn = int (*)(int, off64_t);
  static const Ftruncate64Fn real = Real<Ftruncate64Fn>("ftruncate64");
  return real(fd, size);
}

int fallocate(int fd, int mode, off_t offset, off_t size) {
  CommitCall("fallocate");
  if (KeepSizeRefused(mode)) return -1;
  if (FailedReservation()) {
    errno = ENOSPC;
    return -1;
  }
  using FallocateFn = int (*)(int, int, off_t, off_t);
  static const FallocateFn real = Real<FallocateFn>("fallocate");
  return real(fd, mode, offset, size);
}

int fallocate64(int fd, int mode, off64_t offset, off64_t size) {
  CommitCall("fallocate");
  if (KeepSizeRefused(mode)) return -1;
  if (FailedReservation()) {
    errno = ENOSPC;
    return -1;
  }
  using Fallocate64Fn = int (*)(int, int, off64_t, off64_t);
  static const Fallocate64Fn real = Real<Fallocate64Fn>("fallocate64");
  return real(fd, mode, offset, size);
}

int posix_fallocate(int fd, off_t offset, off_t size) {
  CommitCall("posix_fallocate");
  if (FailedReservation()) return ENOSPC;
  using PosixFallocateFn = int (*)(int, off_t, off_t);
  static const PosixFallocateFn real =
      Real<PosixFallocateFn>("posix_fallocate");
  return real(fd, offset, size);
}

int posix_fallocate64(int fd, off64_t offset, off64_t size) {
  CommitCall("posix_fallocate");
  if (FailedReservation()) return ENOSPC;
  using PosixFallocate64Fn = int (*)(int, off64_t, off64_t);
  static const PosixFallocate64Fn real =
      Real<PosixFallocate64Fn>("posix_fallocate64");
  return real(fd, offset, size);
}

// The point of no return: the stop signals blocked (HoldStops).
int sigprocmask(int how, const sigset_t* set, sigset_t* old) {
  if (how == SIG_BLOCK && set != nullptr && ::sigismember(set, SIGTERM) == 1) {
    committing = true;
  }
  using SigprocmaskFn = int (*)(int, const sigset_t*, sigset_t*);
  static const SigprocmaskFn real = Real<SigprocmaskFn>("sigprocmask");
  return real(how, set, old);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static const PreadFn real = Real<PreadFn>("pread");
  return Read(real, fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
  static const Pread64Fn real = Real<Pread64Fn>("pread64");
  return Read(real, fd, buffer, size, offset);
}

}  // extern "C"
