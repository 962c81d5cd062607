#include "testing/small_disk.h"

#include <sched.h>
#include <sys/mount.h>

#include <cstdio>
#include <fstream>

namespace {

// Moves this process into a mount namespace of its own, once, with every
// mount private to it.
bool IsolatedMounts() {
  static const bool isolated =
      ::unshare(CLONE_NEWNS) == 0 &&
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return isolated;
}

}  // namespace

SmallDisk::SmallDisk(const std::string& dir, mode_t mode) : dir_(dir) {
  char options[32];
  std::snprintf(options, sizeof options, "size=64k,mode=%o",
                static_cast<unsigned>(mode));
  mounted_ = IsolatedMounts() &&
             ::mount("vandrell", dir_.c_str(), "tmpfs", 0, options) == 0;
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

void SmallDisk::Fill(const std::string& name) const {
  std::ofstream filler(dir_ + "/" + name, std::ios::binary);
  const std::string block(4096, 'x');
  for (int i = 0; i < 64 && filler; ++i) filler << block << std::flush;
}
