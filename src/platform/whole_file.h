#ifndef VANDRELL_PLATFORM_WHOLE_FILE_H_
#define VANDRELL_PLATFORM_WHOLE_FILE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/path_walk.h"
#include "platform/while_waiting.h"

/// How far the read of a whole file went.  The failures are apart because
/// they mean different things to the reader: a failed open means nothing
/// was read, a failed read leaves the bytes before it, and a failed close
/// comes after all of them.
enum class FileRead {
  /// Read to its end and closed.
  Whole,
  /// The open failed (or the name is a directory, EISDIR): nothing else
  /// was tried.  The failure's answer, where it has one, is where and why
  /// the walk to the file stopped (StopAnswer).
  NotOpened,
  /// A read failed, or the file holds more than the caller's limit
  /// (EFBIG).
  ReadFailed,
  /// Closing the file failed, after all of it was read.
  NotClosed,
};

/// A small text file read from its first byte to its end in one go, and
/// closed again: how far that went, why it went no further (step
/// "opening", "reading" or "closing"), and everything read before the end
/// of the file or before a failed read.
struct WholeFile : Failure {
  FileRead end = FileRead::Whole;
  std::string bytes;
};

/// Which files the limit of ReadWholeFile holds for.
enum class FileLimit {
  EveryFile,
  /// A regular file is read whole, however large; the limit is only for
  /// what has no size to go by (a device that never ends, a pipe).
  NotRegularFiles,
};

/// Reads the file that `walked` (WalkPath with PathUse::Read) opened, at
/// most `maxBytes` of it (see FileLimit): a file with more, such as a
/// device that never ends, gives its first `maxBytes` and EFBIG.  A walk
/// that stopped is a failed open.  A pipe is read as its writer sends, and
/// a named pipe opened before its writer waits for the writer to come.
/// The file is closed before the call returns, also when `waiting` throws;
/// the rest of the walk stays the caller's (what the file is, for one).
WholeFile ReadWholeFile(WalkedPath& walked, std::size_t maxBytes,
                        FileLimit limit = FileLimit::EveryFile,
                        const WhileWaiting& waiting = {});

/// Takes the bytes of a file a piece at a time, as they are read; false
/// reads no further.
using TakePiece = std::function<bool(std::string_view piece)>;

/// Reads the file as ReadWholeFile does, with the same failures and
/// limits, but hands its bytes to `take` a piece at a time instead of
/// keeping them (`bytes` stays empty), so that a file of any length is
/// read in the room of one piece.  A read that `take` stops is no failure.
WholeFile ReadFilePieces(WalkedPath& walked, std::size_t maxBytes,
                         FileLimit limit, const TakePiece& take,
                         const WhileWaiting& waiting = {});

#endif  // VANDRELL_PLATFORM_WHOLE_FILE_H_
