/*
 * Compares files by device and inode number instead of by path, so hard links and differently
 * spelled paths to one file count as the same.
 */
#include <sys/stat.h>

#include "platform/same_entry.h"

namespace {

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool SameEntry(const WalkedPath& a, const WalkedPath& b) {
  // An existing entry and a new one differ even when their names are equal.
  if (a.exists || b.exists) {
    return a.exists && b.exists && SameInode(*a.entry, *b.entry);
  }
  struct stat dirA {};
  struct stat dirB {};
  return a.name == b.name && ::fstat(a.directory.fd(), &dirA) == 0 &&
         ::fstat(b.directory.fd(), &dirB) == 0 && SameInode(dirA, dirB);
}

bool IsFileAt(const WalkedPath& target, const WalkedPath& file) {
  return target.exists && file.exists && SameInode(*target.entry, *file.entry);
}

bool IsFileAt(const WalkedPath& target, const struct stat& file) {
  return target.exists && SameInode(*target.entry, file);
}
