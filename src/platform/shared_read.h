#ifndef VANDRELL_PLATFORM_SHARED_READ_H_
#define VANDRELL_PLATFORM_SHARED_READ_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/failure.h"
#include "platform/file_handle.h"
#include "platform/path_walk.h"

/// How an attempt to open a file for shared reading came out.
enum class SharedOpenOutcome {
  Opened,
  /// Another process holds the file locked for writing (an fcntl or OFD
  /// write lock on any part of it, or an exclusive flock).  Worth trying
  /// again a little later.
  Locked,
  /// Any other failure, such as a directory or a device of that name, or a
  /// file this user may not read (EACCES, EPERM): no lock, and waiting
  /// would not change it.
  Failed,
};

/// The result of OpenSharedRead: the handle is open only with Opened; the
/// Failure behind Failed (error 0 for Locked): EISDIR for a directory,
/// EINVAL, "not a regular file", for any other entry that is not a regular
/// file, or where and why the walk stopped (StopAnswer), in words that
/// follow the file's name.
struct SharedOpenResult : Failure {
  SharedOpenOutcome outcome = SharedOpenOutcome::Failed;
  FileHandle file;
};

/// Takes the file that `walked` (WalkPath with PathUse::Read) opened,
/// when it is a regular file, the way a BBS node expects of a reader: no
/// lock is taken or left behind, and other processes may go on reading and
/// writing.  Never blocks, not even on a FIFO.  A file another process has
/// write-locked is refused (and closed again) so that the caller can walk
/// to it again a little later.
SharedOpenResult OpenSharedRead(WalkedPath walked);

/// The length in bytes of the open file, or why it cannot be had.
Given<std::int64_t> FileLength(const FileHandle& file);

/// Reads `size` bytes at byte `offset` of the file into `buffer`, without
/// moving any file position: the number of bytes read before the end of
/// the file or a failure.  Fewer bytes and no failure mean the file ended.
Given<std::size_t> ReadAt(const FileHandle& file, std::int64_t offset,
                          unsigned char* buffer, std::size_t size);

#endif  // VANDRELL_PLATFORM_SHARED_READ_H_
