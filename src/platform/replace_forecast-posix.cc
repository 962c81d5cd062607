/*
 * Foretells how a file would be replaced by asking the system about permissions and room, without
 * making or opening a file. ForecastReplace settles refusals of the target first, then whether the
 * bytes must go over the old file, and last whether the directory takes a new one, which can still
 * turn the answer to in place. ForecastNoRoom does not consult that answer, so its caller has to
 * know that a new file is to be made.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/replace_file.h"
#include "platform/replace_forecast.h"

namespace {

ReplaceResult CannotCreate(int error, const std::string& path) {
  ReplaceResult result;
  result.outcome = ReplaceOutcome::CannotCreate;
  result.error = error;
  result.step = "creating";
  result.file = path;
  return result;
}

ReplaceResult NoRoom(const char* step, const std::string& path) {
  ReplaceResult result;
  result.outcome = ReplaceOutcome::WriteFailed;
  result.error = ENOSPC;
  result.diskFull = true;
  result.step = step;
  result.file = path;
  return result;
}

}  // namespace

ReplaceForecast ForecastReplace(const WalkedPath& target) {
  ReplaceForecast forecast;
  if (!target.ended()) {
    forecast.failure = CannotCreate(*target.stop);
    return forecast;
  }
  if (target.descriptor >= 0) {
    forecast.inPlace = true;
    return forecast;
  }
  const std::string& path = target.path;
  // The checks the preparation makes of an existing file, in its order.
  if (target.exists) {
    const struct stat& info = *target.entry;
    if (S_ISDIR(info.st_mode)) {
      forecast.failure = CannotCreate(EISDIR, path);
      return forecast;
    }
    // Tested before faccessat, which lets root write whatever the mode bits say: 0444 & 0222 is 0,
    // so such a file gives EACCES for root too.
    if ((info.st_mode & 0222) == 0) {
      forecast.failure = CannotCreate(EACCES, path);
      return forecast;
    }
    if (::faccessat(target.directory.fd(), target.name.c_str(), W_OK,
                    AT_EACCESS) != 0) {
      forecast.failure = CannotCreate(errno, path);
      return forecast;
    }
    forecast.stickyKeepsEntry = target.stickyKeepsEntry;
    forecast.inPlace =
        !S_ISREG(info.st_mode) || info.st_nlink > 1 || target.stickyKeepsEntry;
  }
  if (forecast.inPlace && target.notInPlace) {
    forecast.failure = CannotCreate(*target.notInPlace);
    return forecast;
  }
  // A new file beside it needs a directory that may be written.
  if (::faccessat(target.directory.fd(), ".", W_OK, AT_EACCESS) != 0) {
    forecast.directoryError = errno;
    const bool refused = errno == EACCES || errno == EPERM || errno == EROFS;
    if (refused && target.exists) {
      if (target.notInPlace) {
        forecast.failure = CannotCreate(*target.notInPlace);
        return forecast;
      }
      forecast.inPlace = true;
    } else if (!forecast.inPlace) {
      forecast.failure = CannotCreate(forecast.directoryError, path);
    }
  }
  return forecast;
}

std::optional<ReplaceResult> ForecastNoRoom(const WalkedPath& target,
                                            std::size_t bytes) {
  struct statvfs disk {};
  // f_frsize is the divisor below, so a zero has to leave here.
  if (!target.ended() || target.descriptor >= 0 ||
      ::fstatvfs(target.directory.fd(), &disk) != 0 || disk.f_frsize == 0) {
    return std::nullopt;
  }
  // A file system that counts no files or blocks (btrfs counts no files)
  // has no such limit to run out of.
  if (disk.f_files > 0 && disk.f_favail == 0) {
    return NoRoom("making a new file beside", target.path);
  }
  // Rounds up to whole fragments: with f_frsize 4096, 4097 bytes need (4097 + 4095) / 4096 = 2,
  // and 0 bytes need 0, which passes the test below.
  const fsblkcnt_t needed = (bytes + disk.f_frsize - 1) / disk.f_frsize;
  if (disk.f_blocks > 0 && disk.f_bavail < needed) {
    return NoRoom("writing", target.path);
  }
  return std::nullopt;
}
