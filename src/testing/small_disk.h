#ifndef VANDRELL_TESTING_SMALL_DISK_H_
#define VANDRELL_TESTING_SMALL_DISK_H_

#include <sys/types.h>

#include <string>

/// What a SmallDisk is made of.
enum class DiskKind {
  Tmpfs,  // memory, as /tmp often is
  Ext4,   // an ext4 image on a loop device, as most disks are
};

/// The size and make of a SmallDisk.  `inodes` 0 leaves the file system
/// its own number of files; a small number makes one that runs out of
/// files long before it runs out of room.
struct DiskShape {
  DiskKind kind = DiskKind::Tmpfs;
  int kib = 64;
  int inodes = 0;
};

/// A small file system mounted at the directory `dir` from construction
/// to destruction, for filling the disk under the program without a small
/// partition.  The mount lies in a mount namespace of this process's own,
/// made on first use, so that nothing outside sees it or is left behind; a
/// program the test starts inherits it.  An ext4 disk's image lies beside
/// `dir` and goes with the disk.  Needs root (and for ext4 a loop device
/// and mkfs.ext4): where it cannot be mounted, mounted() is false, why()
/// says what was missing, and the test should skip.
class SmallDisk {
 public:
  /// Mounts the disk, empty; its top directory gets `mode`.
  SmallDisk(const std::string& dir, mode_t mode, DiskShape shape = {});
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  /// Writes the file `name` on the disk until the disk takes no more.
  void Fill(const std::string& name) const;
  /// Makes empty files `prefix`0, `prefix`1, ... until no more files can
  /// be made; returns how many were made.
  int UseUpInodes(const std::string& prefix) const;
  /// Mounts the disk again read-only, as a file system mounted "ro" or
  /// under systemd's ProtectSystem=; true when it is.
  bool MakeReadOnly() const;

 private:
  bool MountTmpfs(mode_t mode, const DiskShape& shape);
  bool MountExt4(const DiskShape& shape);

  std::string dir_;
  std::string image_;
  DiskShape shape_;
  bool mounted_ = false;
  std::string why_;
};

#endif  // VANDRELL_TESTING_SMALL_DISK_H_
