#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <errno.h>

#include <cstdarg>
#include <string_view>

#include "platform/file_attributes.h"

namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";

// What libacl and libattr report through their error context: the first
// failure that counts, with the attribute being copied when it came.
struct Collector : error_context {
  std::string current;
  AttributeFailure failure;
};

void OnError(error_context* context, const char* /*format*/, ...) {
  const int error = errno;
  Collector& collector = *static_cast<Collector*>(context);
  // Only the system may give these; a process without the privilege
  // leaves them to it, as a new file would have them.
  const bool notOurs = collector.current.starts_with("security.") &&
                       (error == EPERM || error == EACCES);
  if (collector.failure.error == 0 && !notOurs) {
    collector.failure.error = error != 0 ? error : EIO;
    collector.failure.name = collector.current;
  }
}

// Which attributes attr_copy_fd copies: not the ACL, which perm_copy_fd
// has carried over with its mask and mode, and nothing the system's list
// says to skip.
int ShallCopy(const char* name, error_context* context) {
  Collector& collector = *static_cast<Collector*>(context);
  collector.current = name;
  return attr_copy_action(name, context) == 0 ? 1 : 0;
}

}  // namespace

AttributeFailure CarryOverAttributes(int from, int to) {
  Collector collector;
  collector.error = OnError;
  collector.quote = nullptr;
  collector.quote_free = nullptr;
  collector.current = kAccessAcl;
  // The names are only for messages, which the collector does not write.
  if (perm_copy_fd("old", from, "new", to, &collector) != 0 &&
      collector.failure.error == 0) {
    collector.failure = {errno != 0 ? errno : EIO, std::string(kAccessAcl)};
  }
  if (collector.failure.error != 0) return collector.failure;
  attr_copy_fd("old", from, "new", to, ShallCopy, &collector);
  return collector.failure;
}
