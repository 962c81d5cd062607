#ifndef VANDRELL_TESTING_SMALL_DISK_H_
#define VANDRELL_TESTING_SMALL_DISK_H_

#include <sys/types.h>

#include <string>

/// A file system of 64 KiB mounted at the directory `dir` from
/// construction to destruction, for filling the disk under the program
/// without a small partition.  The mount lies in a mount namespace of this
/// process's own, made on first use, so that nothing outside sees it or is
/// left behind; a program the test starts inherits it.  Needs root: where
/// it cannot be mounted, mounted() is false and the test should skip.
class SmallDisk {
 public:
  /// Mounts the disk; its top directory gets `mode` (tmpfs's own is 01777).
  SmallDisk(const std::string& dir, mode_t mode);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  /// Writes the file `name` on the disk until the disk takes no more.
  void Fill(const std::string& name) const;

 private:
  std::string dir_;
  bool mounted_ = false;
};

#endif  // VANDRELL_TESTING_SMALL_DISK_H_
