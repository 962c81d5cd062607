#ifndef VANDRELL_PLATFORM_WHOLE_FILE_H_
#define VANDRELL_PLATFORM_WHOLE_FILE_H_

#include <cstddef>
#include <string>

/// A small text file read from its first byte to its end in one go, and
/// closed again, with every failure kept as its errno.  The three failures
/// are apart because they mean different things to the reader: a failed
/// open means nothing was read, a failed read leaves the bytes before it,
/// and a failed close comes after all of them.
struct WholeFile {
  /// The open failed (or the name is a directory, EISDIR): `bytes` is
  /// empty and nothing else was tried.
  int openError = 0;
  /// Everything read before the end of the file or before a failed read.
  std::string bytes;
  /// A read failed after `bytes`, or the file holds more than the caller's
  /// limit (EFBIG); 0 when the file was read to its end.
  int readError = 0;
  /// Closing the file failed; 0 otherwise.
  int closeError = 0;
};

/// Which files the limit of ReadWholeFile holds for.
enum class FileLimit {
  EveryFile,
  /// A regular file is read whole, however large; the limit is only for
  /// what has no size to go by (a device that never ends, a pipe).
  NotRegularFiles,
};

/// Reads the file at the Linux path `path` (already resolved through the
/// DOS name layer), at most `maxBytes` of it (see FileLimit): a file with
/// more, such as a device that never ends, gives its first `maxBytes` and
/// EFBIG.  Never blocks on opening: a named pipe without a writer reads as
/// empty.  The file is open only during the call.
WholeFile ReadWholeFile(const std::string& path, std::size_t maxBytes,
                        FileLimit limit = FileLimit::EveryFile);

#endif  // VANDRELL_PLATFORM_WHOLE_FILE_H_
