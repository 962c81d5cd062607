#include "testing/small_disk.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Moves this process into a mount namespace of its own, once, with every
// mount private to it.
bool IsolatedMounts() {
  static const bool isolated =
      ::unshare(CLONE_NEWNS) == 0 &&
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return isolated;
}

// Runs mkfs.ext4 on `image` quietly; true when it made the file system.
// One-kilobyte blocks and no journal leave almost the whole image free.
bool MakeExt4(const std::string& image, int inodes) {
  const std::string count = std::to_string(inodes);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    std::vector<const char*> argv{
        "mkfs.ext4", "-q", "-F", "-b", "1024", "-m", "0", "-O", "^has_journal"};
    if (inodes > 0) {
      argv.push_back("-N");
      argv.push_back(count.c_str());
    }
    argv.push_back(image.c_str());
    argv.push_back(nullptr);
    for (const char* program :
         {"mkfs.ext4", "/usr/sbin/mkfs.ext4", "/sbin/mkfs.ext4"}) {
      ::execvp(program, const_cast<char* const*>(argv.data()));
    }
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Attaches `image` to a free loop device that lets go of it by itself once
// nothing holds it any more: the file system on it is unmounted and `loop`,
// the device kept open until the mount, is closed.  Returns the device's
// path, or "".
std::string AttachLoop(const std::string& image, int& loop) {
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  std::string device;
  // Another test may take the same free device first: then another.
  for (int attempt = 0; control >= 0 && backing >= 0 && attempt < 20;
       ++attempt) {
    const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    const std::string path = "/dev/loop" + std::to_string(number);
    loop = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (loop < 0) break;
    loop_info64 info{};
    info.lo_flags = LO_FLAGS_AUTOCLEAR;
    const bool attached = ::ioctl(loop, LOOP_SET_FD, backing) == 0;
    const int error = errno;
    if (attached && ::ioctl(loop, LOOP_SET_STATUS64, &info) == 0) {
      device = path;
    } else if (attached) {
      ::ioctl(loop, LOOP_CLR_FD, 0);
    }
    if (!device.empty()) break;
    ::close(loop);
    loop = -1;
    if (attached || error != EBUSY) break;
  }
  if (control >= 0) ::close(control);
  if (backing >= 0) ::close(backing);
  return device;
}

}  // namespace

SmallDisk::SmallDisk(const std::string& dir, mode_t mode, DiskShape shape)
    : dir_(dir), shape_(shape) {
  if (!IsolatedMounts()) {
    why_ = "no mount namespace of its own (needs root): ";
    why_ += std::strerror(errno);
    return;
  }
  mounted_ = shape.kind == DiskKind::Tmpfs ? MountTmpfs(mode, shape)
                                           : MountExt4(shape);
  if (mounted_ && shape.kind == DiskKind::Ext4) {
    // An empty disk, as tmpfs starts: lost+found goes, and its inode with it.
    ::rmdir((dir_ + "/lost+found").c_str());
    ::chmod(dir_.c_str(), mode);
  }
}

bool SmallDisk::MountTmpfs(mode_t mode, const DiskShape& shape) {
  char options[64];
  std::snprintf(options, sizeof options, "size=%dk,mode=%o", shape.kib,
                static_cast<unsigned>(mode));
  std::string all = options;
  if (shape.inodes > 0) all += ",nr_inodes=" + std::to_string(shape.inodes);
  if (::mount("vandrell", dir_.c_str(), "tmpfs", 0, all.c_str()) == 0) {
    return true;
  }
  why_ = std::string("cannot mount tmpfs: ") + std::strerror(errno);
  return false;
}

bool SmallDisk::MountExt4(const DiskShape& shape) {
  image_ = dir_ + ".ext4";
  const int fd = ::open(image_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  const bool sized = fd >= 0 && ::ftruncate(fd, off_t{shape.kib} * 1024) == 0;
  if (fd >= 0) ::close(fd);
  if (!sized) {
    why_ = "cannot make the disk image " + image_;
    return false;
  }
  if (!MakeExt4(image_, shape.inodes)) {
    why_ = "mkfs.ext4 (e2fsprogs) is missing or failed";
    return false;
  }
  int loop = -1;
  const std::string device = AttachLoop(image_, loop);
  if (device.empty()) {
    why_ = std::string("no loop device to be had: ") + std::strerror(errno);
    return false;
  }
  const bool mounted =
      ::mount(device.c_str(), dir_.c_str(), "ext4", 0, nullptr) == 0;
  if (!mounted) {
    why_ = std::string("cannot mount ext4 from ") + device + ": " +
           std::strerror(errno);
  }
  ::close(loop);
  return mounted;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  if (!image_.empty()) ::unlink(image_.c_str());
}

void SmallDisk::Fill(const std::string& name) const {
  std::ofstream filler(dir_ + "/" + name, std::ios::binary);
  const std::string block(4096, 'x');
  for (int i = 0; i < shape_.kib / 4 + 16 && filler; ++i) {
    filler << block << std::flush;
  }
}

bool SmallDisk::MakeReadOnly() const {
  return mounted_ && ::mount(nullptr, dir_.c_str(), nullptr,
                             MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

int SmallDisk::UseUpInodes(const std::string& prefix) const {
  int made = 0;
  for (; made < 100000; ++made) {
    const std::string path = dir_ + "/" + prefix + std::to_string(made);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) break;
    ::close(fd);
  }
  return made;
}
