#ifndef VANDRELL_PLATFORM_PATH_REASON_H_
#define VANDRELL_PLATFORM_PATH_REASON_H_

#include <string>
#include <string_view>

/// `path` whole: a relative path is put after the working directory, so
/// that a message under cron or systemd names the file wherever it is
/// read.  Nothing is resolved; an absolute path stays as it is.
std::string AbsolutePath(std::string_view path);

/// Why the DOS-style name `dosPath` (dos_path.h) names no existing entry,
/// in words for standard error: the Linux path as far as it exists and the
/// first component that does not, as written, with the system's reason
/// ("/home/bbs/node1/MWORK: No such file or directory", "Not a directory"
/// after a file, "Permission denied" in a directory that may not be
/// searched, and a directory that may not be listed for the name in
/// another letter case said so), or why the name can mean no Linux path
/// at all ("a drive letter means nothing on Linux; ...").  The path is
/// whole (AbsolutePath).
std::string WhyNotFound(std::string_view dosPath);

#endif  // VANDRELL_PLATFORM_PATH_REASON_H_
