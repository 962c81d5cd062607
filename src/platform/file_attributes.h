#ifndef VANDRELL_PLATFORM_FILE_ATTRIBUTES_H_
#define VANDRELL_PLATFORM_FILE_ATTRIBUTES_H_

#include <string>

/// Why an attribute of the old file could not be given to the new one.
struct AttributeFailure {
  /// The system's error number; 0 when everything was carried over.
  int error = 0;
  /// The attribute ("system.posix_acl_access" for the ACL).
  std::string name;
};

/// Gives the new file `to` the POSIX access ACL and the extended
/// attributes of the old file `from` (libacl's perm_copy_fd, libattr's
/// attr_copy_fd), so that a BBS node or a web server that may read the
/// old bulletin through an ACL still may.  Attributes the system marks as
/// not to be copied (/etc/xattr.conf) are passed over, and so is a
/// security.* attribute this process may not set (SELinux labels and
/// file capabilities are the system's to give).  Any other attribute that
/// cannot be set is a failure: the first one is returned.
AttributeFailure CarryOverAttributes(int from, int to);

#endif  // VANDRELL_PLATFORM_FILE_ATTRIBUTES_H_
