#include <acl/libacl.h>
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <errno.h>
#include <sys/xattr.h>

#include <cstdarg>
#include <string_view>

#include "platform/file_attributes.h"
#include "platform/shared_library.h"

namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
// The libraries by the names their ABI has had since 2002 (libacl1 and
// libattr1 in Debian).
constexpr char kAclLibrary[] = "libacl.so.1";
constexpr char kAttrLibrary[] = "libattr.so.1";

// What libacl and libattr report through their error context: the first
// failure that counts, with the attribute being copied when it came.
struct Collector : error_context {
  std::string current;
  Failure failure;
};

// The failure to give the new file the attribute `name`.
Failure Lost(int error, std::string_view name) {
  return {.error = error,
          .step = name == kAccessAcl ? std::string("carrying over the ACL of")
                                     : "carrying over the attribute " +
                                           std::string(name) + " of"};
}

void OnError(error_context* context, const char* /*format*/, ...) {
  const int error = errno;
  Collector& collector = *static_cast<Collector*>(context);
  // Only the system may give these; a process without the privilege
  // leaves them to it, as a new file would have them.
  const bool notOurs = collector.current.starts_with("security.") &&
                       (error == EPERM || error == EACCES);
  if (collector.failure.error == 0 && !notOurs) {
    collector.failure = Lost(error != 0 ? error : EIO, collector.current);
  }
}

// libacl and libattr, loaded for the first file that has extended
// attributes (an ACL is one).  Most bulletins have none, and linking the
// two libraries into the program would cost every run their loading:
// about a fifth of a millisecond, a twentieth of a full-size run.
struct AttributeLibraries {
  decltype(&::perm_copy_fd) permCopyFd = nullptr;
  decltype(&::attr_copy_fd) attrCopyFd = nullptr;
  decltype(&::attr_copy_action) attrCopyAction = nullptr;
  bool loaded() const {
    return permCopyFd != nullptr && attrCopyFd != nullptr &&
           attrCopyAction != nullptr;
  }
};

const AttributeLibraries& Libraries() {
  static const AttributeLibraries libraries = [] {
    const SharedLibrary acl(kAclLibrary);
    const SharedLibrary attr(kAttrLibrary);
    return AttributeLibraries{
        acl.Find<decltype(::perm_copy_fd)>("perm_copy_fd"),
        attr.Find<decltype(::attr_copy_fd)>("attr_copy_fd"),
        attr.Find<decltype(::attr_copy_action)>("attr_copy_action")};
  }();
  return libraries;
}

// Which attributes attr_copy_fd copies: not the ACL, which perm_copy_fd
// has carried over with its mask and mode, and nothing the system's list
// says to skip.
int ShallCopyLoaded(const char* name, error_context* context) {
  Collector& collector = *static_cast<Collector*>(context);
  collector.current = name;
  return Libraries().attrCopyAction(name, context) == 0 ? 1 : 0;
}

}  // namespace

Failure CarryOverAttributes(int from, int to) {
  // A file without any extended attribute has no ACL either: its mode,
  // which the new file has been given, is all there is.  Any other answer
  // (an error too) is the libraries' to judge.
  if (::flistxattr(from, nullptr, 0) == 0) return {};
  const AttributeLibraries& libraries = Libraries();
  if (!libraries.loaded()) {
    return Lost(ELIBACC, kAccessAcl);
  }
  Collector collector;
  collector.error = OnError;
  collector.quote = nullptr;
  collector.quote_free = nullptr;
  collector.current = kAccessAcl;
  // The names are only for messages, which the collector does not write.
  if (libraries.permCopyFd("old", from, "new", to, &collector) != 0 &&
      collector.failure.error == 0) {
    collector.failure = Lost(errno != 0 ? errno : EIO, kAccessAcl);
  }
  if (collector.failure.error != 0) return collector.failure;
  libraries.attrCopyFd("old", from, "new", to, ShallCopyLoaded, &collector);
  return collector.failure;
}
