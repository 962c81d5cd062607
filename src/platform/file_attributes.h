#ifndef VANDRELL_PLATFORM_FILE_ATTRIBUTES_H_
#define VANDRELL_PLATFORM_FILE_ATTRIBUTES_H_

#include "platform/failure.h"

/// Gives the new file `to` the POSIX access ACL and the extended
/// attributes of the old file `from` (libacl's perm_copy_fd, libattr's
/// attr_copy_fd), so that a BBS node or a web server that may read the
/// old bulletin through an ACL still may.  Attributes the system marks as
/// not to be copied (/etc/xattr.conf) are passed over, and so is a
/// security.* attribute this process may not set (SELinux labels and
/// file capabilities are the system's to give).  Any other attribute that
/// cannot be set is a failure: the first one is returned, its step
/// "carrying over the ACL of" or "carrying over the attribute NAME of"
/// (error 0 when everything was carried over).
Failure CarryOverAttributes(int from, int to);

#endif  // VANDRELL_PLATFORM_FILE_ATTRIBUTES_H_
