#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ascii_case.h"
#include "platform/dos_path.h"
#include "platform/path_walk.h"

namespace {

// As many links as the kernel follows in one path before it says ELOOP.
constexpr int kMaxLinks = 40;
// Opens of a file that another process keeps swapping for a new one (a
// BBS node saving it by rename) before the walk gives up.
constexpr int kOpenTries = 3;

// The bits of one class (owner, group, others) of a mode.
constexpr int kRead = 4;
constexpr int kWrite = 2;
constexpr int kSearch = 1;

std::string Join(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  if (!joined.empty() && !joined.ends_with('/')) joined += '/';
  joined += name;
  return joined;
}

bool IsSticky(const struct stat& dir) { return (dir.st_mode & S_ISVTX) != 0; }

// A sticky directory everyone may write (/tmp), where the kernel's
// protected_symlinks and protected_regular rules are for.
bool IsOpenToAll(const struct stat& dir) {
  return (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
}

// The components of a Linux path, without the empty ones.
std::vector<std::string> LinuxComponents(std::string_view path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) {
      components.emplace_back(path.substr(start, slash - start));
    }
    start = slash + 1;
  }
  return components;
}

std::string UserName(uid_t uid) {
  std::vector<char> buffer(1024);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int error =
        ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    return found != nullptr ? std::string(entry.pw_name) : std::to_string(uid);
  }
}

std::string GroupName(gid_t gid) {
  std::vector<char> buffer(4096);
  for (;;) {
    struct group entry {};
    struct group* found = nullptr;
    const int error =
        ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 24)) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    return found != nullptr ? std::string(entry.gr_name) : std::to_string(gid);
  }
}

// "root", or "user nobody": whose an entry is, in a refusal's words.
std::string OwnerWords(uid_t uid) {
  return uid == 0 ? std::string("root") : "user " + UserName(uid);
}

std::string KindWords(const struct stat& info) {
  return S_ISDIR(info.st_mode) ? "directory" : "file";
}

// Someone besides the runner and root who may have chosen what a step of
// the walk finds: a user, every user of a group, or every user.
struct Controller {
  enum class Kind { User, Group, Everyone };
  // How it came to control the walk, and where.
  enum class Origin {
    DirectoryOwner,
    DirectoryGroup,
    DirectoryOthers,
    AclUser,
    AclGroup,
    AclUnknown,
    LinkOwner,
    // May write the file the path was read from, named by `place`.
    FileOwner,
    FileGroup,
    FileOthers,
  };
  Kind kind = Kind::Everyone;
  unsigned id = 0;
  Origin origin = Origin::DirectoryOthers;
  std::string place;  // the directory or the link
};

// How `c` came to control the walk, in words that follow "and": "/srv/bbs
// is a directory of user bbs".  Made only for a refusal: the names are
// looked up then.
std::string OriginWords(const Controller& c) {
  const std::string place = AbsolutePath(c.place);
  switch (c.origin) {
    case Controller::Origin::DirectoryOwner:
      return place + " is a directory of " + OwnerWords(c.id);
    case Controller::Origin::DirectoryGroup:
      return "the users of group " + GroupName(c.id) + " may write " + place;
    case Controller::Origin::DirectoryOthers:
      return "every user may write " + place;
    case Controller::Origin::AclUser:
      return "the ACL of " + place + " lets user " + UserName(c.id) +
             " write it";
    case Controller::Origin::AclGroup:
      return "the ACL of " + place + " lets the users of group " +
             GroupName(c.id) + " write it";
    case Controller::Origin::AclUnknown:
      return "the ACL of " + place +
             ", which may let any user write it, cannot be read";
    case Controller::Origin::FileOwner:
      return place + ", where the path is written, is a file of " +
             OwnerWords(c.id);
    case Controller::Origin::FileGroup:
      return "the users of group " + GroupName(c.id) + " may write " + place +
             ", where the path is written";
    case Controller::Origin::FileOthers:
      return "every user may write " + place + ", where the path is written";
    case Controller::Origin::LinkOwner:
      break;
  }
  return place + " is a link of " + OwnerWords(c.id);
}

// "user bbs may not read", "not every user of group bbs may read".
std::string MayNot(const Controller& c, std::string_view verb) {
  switch (c.kind) {
    case Controller::Kind::User:
      return "user " + UserName(c.id) + " may not " + std::string(verb);
    case Controller::Kind::Group:
      return "not every user of group " + GroupName(c.id) + " may " +
             std::string(verb);
    case Controller::Kind::Everyone:
      break;
  }
  return "not every user may " + std::string(verb);
}

// "let user bbs read it", as a mend.
std::string LetThem(const Controller& c, std::string_view verb) {
  switch (c.kind) {
    case Controller::Kind::User:
      return "let user " + UserName(c.id) + " " + std::string(verb) + " it";
    case Controller::Kind::Group:
      return "let group " + GroupName(c.id) + " " + std::string(verb) + " it";
    case Controller::Kind::Everyone:
      break;
  }
  return "let every user " + std::string(verb) + " it";
}

// The controllers of the steps so far, each once; the runner and root are
// never among them.  Every user comes first, then single users, then the
// groups: a refusal names the first that fails, the plainest reason.
class Controllers {
 public:
  void Add(Controller c) {
    if (c.kind == Controller::Kind::User &&
        (c.id == 0 || c.id == static_cast<unsigned>(::geteuid()))) {
      return;
    }
    for (const Controller& known : all_) {
      if (known.kind == c.kind && known.id == c.id) return;
    }
    auto at = all_.begin();
    while (at != all_.end() && Rank(*at) <= Rank(c)) ++at;
    all_.insert(at, std::move(c));
  }
  void Add(const Controllers& more) {
    for (const Controller& c : more.all_) Add(c);
  }
  bool empty() const { return all_.empty(); }
  const std::vector<Controller>& all() const { return all_; }

 private:
  static int Rank(const Controller& c) {
    switch (c.kind) {
      case Controller::Kind::Everyone:
        return 0;
      case Controller::Kind::User:
        return 1;
      case Controller::Kind::Group:
        break;
    }
    return 2;
  }

  std::vector<Controller> all_;
};

}  // namespace

// Who may have chosen what a file says: the controllers of the walk to it
// and its own writers.
class PathAuthors {
 public:
  explicit PathAuthors(Controllers controllers)
      : controllers_(std::move(controllers)) {}
  const Controllers& controllers() const { return controllers_; }

 private:
  Controllers controllers_;
};

namespace {

// The groups of the users a walk asks about, looked up once each.
class Memberships {
 public:
  // Whether user `uid` is in group `gid`; nullopt for a user the system
  // does not know.
  std::optional<bool> InGroup(uid_t uid, gid_t gid) {
    auto known = groups_.find(uid);
    if (known == groups_.end()) known = groups_.emplace(uid, Look(uid)).first;
    if (!known->second) return std::nullopt;
    for (const gid_t g : *known->second) {
      if (g == gid) return true;
    }
    return false;
  }

 private:
  static std::optional<std::vector<gid_t>> Look(uid_t uid) {
    std::vector<char> buffer(1024);
    struct passwd entry {};
    struct passwd* found = nullptr;
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) ==
               ERANGE &&
           buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 4);
    }
    if (found == nullptr) return std::nullopt;
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    while (::getgrouplist(entry.pw_name, entry.pw_gid, groups.data(), &count) <
           0) {
      groups.resize(static_cast<std::size_t>(count) + 64);
      count = static_cast<int>(groups.size());
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
  }

  std::map<uid_t, std::optional<std::vector<gid_t>>> groups_;
};

// The entries of an access ACL as the kernel stores it in the attribute
// system.posix_acl_access: a version word, then a tag, the permissions
// and an id for each entry, little-endian.
constexpr std::size_t kAclHeader = 4;
constexpr std::size_t kAclEntry = 8;
constexpr unsigned kAclUser = 0x02;
constexpr unsigned kAclGroupObject = 0x04;
constexpr unsigned kAclGroup = 0x08;
constexpr unsigned kAclMask = 0x10;

unsigned Little(const unsigned char* bytes, std::size_t size) {
  unsigned value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// An access ACL's entries that the mode bits do not show: the named users'
// and groups' permissions, the owning group's and the mask.
struct Acl {
  enum class State { None, Read, Unreadable };
  State state = State::None;
  unsigned owningGroup = 0;
  unsigned mask = 7;
  std::vector<std::pair<unsigned, unsigned>> users;   // id, permissions
  std::vector<std::pair<unsigned, unsigned>> groups;  // id, permissions
};

// The access ACL of the entry open as `fd`, of any kind (O_PATH too, read
// through /proc; without /proc the mode bits are all there is to go by).
// Only a walk that another user controls asks.
Acl ReadAcl(int fd) {
  Acl acl;
  std::vector<unsigned char> bytes(1024);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (;;) {
    ssize_t size =
        ::fgetxattr(fd, "system.posix_acl_access", bytes.data(), bytes.size());
    if (size < 0 && errno == EBADF) {
      size = ::getxattr(self.c_str(), "system.posix_acl_access", bytes.data(),
                        bytes.size());
      if (size < 0 && errno == ENOENT) return acl;
    }
    if (size < 0 && errno == ERANGE && bytes.size() < (1u << 16)) {
      bytes.resize(1u << 16);
      continue;
    }
    if (size < 0) {
      acl.state = errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP
                      ? Acl::State::None
                      : Acl::State::Unreadable;
      return acl;
    }
    bytes.resize(static_cast<std::size_t>(size));
    break;
  }
  acl.state = Acl::State::Read;
  for (std::size_t at = kAclHeader; at + kAclEntry <= bytes.size();
       at += kAclEntry) {
    const unsigned tag = Little(bytes.data() + at, 2);
    const unsigned perm = Little(bytes.data() + at + 2, 2);
    const unsigned id = Little(bytes.data() + at + 4, 4);
    if (tag == kAclUser) acl.users.emplace_back(id, perm);
    if (tag == kAclGroup) acl.groups.emplace_back(id, perm);
    if (tag == kAclGroupObject) acl.owningGroup = perm;
    if (tag == kAclMask) acl.mask = perm;
  }
  return acl;
}

// Whether the ACL `acl` of the entry `info` lets the controller `c` do
// `want`, as the kernel decides for a user: a named user's entry, else the
// entries of the groups the user is in, else the others' bits, all but the
// owner's and the others' within the mask.  For a group or everyone, or a
// user the system does not know, every entry that may be theirs must let
// them.  An ACL that cannot be read lets no one but the owner.
bool AclLets(const Controller& c, const struct stat& info, int want,
             Memberships& memberships, const Acl& acl) {
  if (acl.state == Acl::State::None) return true;
  if (c.kind == Controller::Kind::User && info.st_uid == c.id) return true;
  if (acl.state == Acl::State::Unreadable) return false;
  const auto bits = static_cast<unsigned>(want);
  const auto lets = [&](unsigned perm) {
    return (perm & acl.mask & bits) == bits;
  };
  std::vector<std::pair<unsigned, unsigned>> groups = acl.groups;
  groups.emplace_back(info.st_gid, acl.owningGroup);
  bool allUsers = true;
  for (const auto& [id, perm] : acl.users) {
    if (c.kind == Controller::Kind::User && id == c.id) return lets(perm);
    allUsers = allUsers && lets(perm);
  }
  bool allGroups = true;
  for (const auto& [id, perm] : groups) allGroups = allGroups && lets(perm);
  const bool others = (info.st_mode & bits) == bits;
  if (c.kind == Controller::Kind::User) {
    bool matched = false;
    bool let = false;
    for (const auto& [id, perm] : groups) {
      const std::optional<bool> in = memberships.InGroup(c.id, id);
      if (!in) return allUsers && allGroups && others;
      if (*in) {
        matched = true;
        let = let || lets(perm);
      }
    }
    return matched ? let : others;
  }
  if (c.kind == Controller::Kind::Group) {
    for (const auto& [id, perm] : groups) {
      if (id == c.id) return allUsers && lets(perm);
    }
  }
  return allUsers && allGroups && others;
}

// Whether the controller `c` could do `want` (kRead, kWrite, kSearch) to
// the entry `info` alone, by its owner, group and mode bits, and no ACL
// `acl` of the entry keeps it out.  The owner may always chmod.  For a
// group or everyone, the file's group bits count for those in its group
// and the others' bits for the rest.
bool Could(const Controller& c, const struct stat& info, int want,
           Memberships& memberships, const Acl& acl) {
  if (!AclLets(c, info, want, memberships, acl)) return false;
  const auto bits = static_cast<unsigned>(want);
  const bool group = ((info.st_mode >> 3) & bits) == bits;
  const bool others = (info.st_mode & bits) == bits;
  switch (c.kind) {
    case Controller::Kind::User:
      if (info.st_uid == c.id) return true;
      if (const std::optional<bool> in = memberships.InGroup(c.id, info.st_gid))
        return *in ? group : others;
      return group && others;
    case Controller::Kind::Group:
      return info.st_gid == c.id ? group : group && others;
    case Controller::Kind::Everyone:
      break;
  }
  return group && others;
}

// Adds those the group bits of the entry `info` (a directory, or the file a
// path was read from) let write it: its group, or where it has an ACL
// (whose mask the group bits then are), the users and groups the ACL lets
// write, its own group among them only if the ACL says so.  `aclFd` is the
// entry open for reading, to read its ACL by; an ACL that cannot be read
// may let anyone write.
void AddGroupWriters(Controllers& to, int aclFd, const struct stat& info,
                     const std::string& place, bool file) {
  unsigned char bytes[4096];
  const ssize_t size =
      aclFd >= 0
          ? ::fgetxattr(aclFd, "system.posix_acl_access", bytes, sizeof bytes)
          : -1;
  const Controller::Origin group =
      file ? Controller::Origin::FileGroup : Controller::Origin::DirectoryGroup;
  if (size < 0) {
    if (aclFd >= 0 &&
        (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP)) {
      to.Add({Controller::Kind::Group, info.st_gid, group, place});
      return;
    }
    to.Add(
        {Controller::Kind::Everyone, 0, Controller::Origin::AclUnknown, place});
    return;
  }
  for (std::size_t at = kAclHeader;
       at + kAclEntry <= static_cast<std::size_t>(size); at += kAclEntry) {
    const unsigned tag = Little(bytes + at, 2);
    const unsigned perm = Little(bytes + at + 2, 2);
    const unsigned id = Little(bytes + at + 4, 4);
    if ((perm & kWrite) == 0) continue;
    if (tag == kAclUser) {
      to.Add({Controller::Kind::User, id, Controller::Origin::AclUser, place});
    } else if (tag == kAclGroup) {
      to.Add(
          {Controller::Kind::Group, id, Controller::Origin::AclGroup, place});
    } else if (tag == kAclGroupObject) {
      to.Add({Controller::Kind::Group, info.st_gid, group, place});
    }
  }
}

// Everyone who may write the entry `info` (a directory, or the file a path
// was read from): its owner, who may always chmod it; its group and the
// ACL's writers when its group bits let write; every user when its
// others' bits do.  `aclFd` is the entry open for reading, or -1 where
// its group bits say no ACL need be read.
Controllers Writers(int aclFd, const struct stat& info,
                    const std::string& place, bool file) {
  Controllers writers;
  writers.Add({Controller::Kind::User, info.st_uid,
               file ? Controller::Origin::FileOwner
                    : Controller::Origin::DirectoryOwner,
               place});
  if ((info.st_mode & S_IWGRP) != 0) {
    AddGroupWriters(writers, aclFd, info, place, file);
  }
  if ((info.st_mode & S_IWOTH) != 0) {
    writers.Add({Controller::Kind::Everyone, 0,
                 file ? Controller::Origin::FileOthers
                      : Controller::Origin::DirectoryOthers,
                 place});
  }
  return writers;
}

// Everyone who may write the directory `dir`, open as a path (`dirFd`).
Controllers DirectoryWriters(int dirFd, const struct stat& dir,
                             const std::string& dirPath) {
  FileHandle opened;
  if ((dir.st_mode & S_IWGRP) != 0) {
    opened =
        FileHandle(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  return Writers(opened.fd(), dir, dirPath, false);
}

// Whether this process may rename over or remove an entry of a sticky
// directory that is not its own (the kernel's CAP_FOWNER).
bool MayOverrideStickyBit() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsNumber(std::string_view name) {
  if (name.empty() || name.size() > 9) return false;
  for (const char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A link whose destination must be what `who` owns: the link of a
// controller, or one reached through a step a controller had.
struct Owed {
  Controller who;
  std::string link;  // the link's path, as found on disk
  uid_t linkOwner = 0;
  // The names of a link of the runner's or root's that another user could
  // have given it; 1 for another user's link.
  nlink_t names = 1;
};

// What a step of the walk arrives at: the end of a link's text, whose
// links lead there and are owed, or any other entry.
struct Arrival {
  std::vector<Owed> owed;
  bool endsLink = false;
};

// One walk down a path, from "/" or the working directory.
class Walker {
 public:
  // `writtenBy`: who may have chosen the path, those who may write the
  // file it was read from; they control the walk from its first step.
  Walker(PathSyntax syntax, PathUse use, const PathAuthors* writtenBy,
         const DosDrives& drives)
      : dos_(syntax == PathSyntax::Dos), use_(use), drives_(drives) {
    if (writtenBy != nullptr) controllers_ = writtenBy->controllers();
  }

  WalkedPath Run(std::string_view path);

 private:
  bool Start(bool absolute);
  bool Step(const std::string& component, bool given, bool end,
            std::string_view next, const Arrival& arrival);
  bool FollowLink(FileHandle link, const struct stat& info,
                  const std::string& name, bool end, std::string_view next,
                  const Arrival& arrival);
  bool Enter(FileHandle entry, const struct stat& info, const std::string& name,
             const Controllers& controllers);
  bool Finish(struct stat info, int entryFd, const std::string& name,
              const Controllers& controllers, const Arrival& arrival);
  bool OpenToRead(const std::string& name, struct stat& info,
                  const Controllers& controllers, int flags);
  bool NewName(const std::string& name, const Arrival& arrival);
  bool OwnDescriptor(const std::string& name, bool end, const Arrival& arrival,
                     bool& done);
  bool Pays(const Arrival& arrival, const struct stat& destination,
            bool newFile);
  bool Owns(const std::vector<Owed>& owed, const struct stat& destination,
            bool newFile);
  Controllers StepControllers(const struct stat& entry);
  std::string Find(const std::string& name);
  bool InOwnDescriptors();

  bool Stop(int error, std::string step, std::string place,
            std::string answer = {});
  bool Refuse(std::string place, std::string answer);

  const bool dos_;
  const PathUse use_;
  const DosDrives& drives_;
  // The step is of a mapped drive's directory, which is taken as written.
  bool asWritten_ = false;
  const uid_t self_ = ::geteuid();
  int links_ = 0;
  // Where the walk stands: the directory, open, its status and its path,
  // and the name as given so far.
  FileHandle dir_;
  struct stat dirInfo_ {};
  std::string path_;
  std::string spelled_;
  // Who controls the steps so far.
  Controllers controllers_;
  Memberships memberships_;
  // Why the last directory listed for a name in another letter case could
  // not be listed, else 0.
  int listError_ = 0;
  // Inside a link's text, a directory a controller may not search is
  // refused only once the link's destination has been judged: that it is
  // not the controller's own is the better reason.
  int linkDepth_ = 0;
  std::optional<Failure> deferred_;
  WalkedPath result_;
};

bool Walker::Stop(int error, std::string step, std::string place,
                  std::string answer) {
  // Beyond a directory a controller may not search, what the walk meets
  // (a name missing, where root's link leads) is not theirs to learn.
  if (deferred_) {
    result_.stop = std::move(deferred_);
    deferred_.reset();
    return false;
  }
  result_.stop = Failure{.error = error,
                         .step = std::move(step),
                         .path = std::move(place),
                         .answer = std::move(answer)};
  return false;
}

bool Walker::Refuse(std::string place, std::string answer) {
  result_.stop = Failure{.error = EINVAL,
                         .path = std::move(place),
                         .answer = std::move(answer),
                         .refused = true};
  return false;
}

bool Walker::Start(bool absolute) {
  const char* start = absolute ? "/" : ".";
  dir_ = FileHandle(::open(start, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!dir_.is_open() || ::fstat(dir_.fd(), &dirInfo_) != 0) {
    return Stop(errno, "opening the directory", start);
  }
  path_ = absolute ? "/" : "";
  return true;
}

// The entry of the current directory that `name` means: the name itself
// when it is there, else (ignoring case) the first entry in byte order that
// matches it.  In a sticky directory everyone may write, only an entry of
// ours or its owner's is matched, the name itself included: the name was
// upper-cased from what the sysop wrote, so another user's entry at it is
// no better a match than one in any other case, and must not win over the
// sysop's own.  The name itself when nothing matches.
std::string Walker::Find(const std::string& name) {
  listError_ = 0;
  const bool shared = IsOpenToAll(dirInfo_);
  const auto trusted = [&](const struct stat& info) {
    return !shared || info.st_uid == self_ || info.st_uid == dirInfo_.st_uid;
  };
  struct stat info {};
  if (::fstatat(dir_.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (trusted(info)) return name;
  } else if (errno != ENOENT) {
    return name;
  }
  FileHandle listing(
      ::openat(dir_.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* stream = listing.is_open() ? ::fdopendir(listing.fd()) : nullptr;
  if (stream == nullptr) {
    listError_ = errno;
    return name;
  }
  listing.Release();
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view candidate(entry->d_name);
    if (!EqualIgnoringAsciiCase(candidate, name) ||
        (best && candidate >= *best)) {
      continue;
    }
    if (shared &&
        (::fstatat(dir_.fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
         !trusted(info))) {
      continue;
    }
    best = std::string(candidate);
  }
  ::closedir(stream);
  return best.value_or(name);
}

// Whether the walk stands in this process's own /proc/self/fd, where each
// entry is one of its descriptors.
bool Walker::InOwnDescriptors() {
  struct statfs fs {};
  if (::fstatfs(dir_.fd(), &fs) != 0 || fs.f_type != PROC_SUPER_MAGIC) {
    return false;
  }
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat info {};
    if (::stat(own, &info) == 0 && SameInode(info, dirInfo_)) return true;
  }
  return false;
}

// Who controls the entry `entry` of the current directory: those who
// control the steps so far, and those who may have put it there.
Controllers Walker::StepControllers(const struct stat& entry) {
  Controllers controllers = controllers_;
  if (IsSticky(dirInfo_)) {
    // Only the entry's owner and the directory's may rename or remove it;
    // but anyone who may write the directory may link a file in.
    controllers.Add({Controller::Kind::User, dirInfo_.st_uid,
                     Controller::Origin::DirectoryOwner, path_});
    if (!S_ISDIR(entry.st_mode) && entry.st_nlink > 1) {
      controllers.Add(DirectoryWriters(dir_.fd(), dirInfo_, path_));
    }
  } else {
    controllers.Add(DirectoryWriters(dir_.fd(), dirInfo_, path_));
  }
  return controllers;
}

// Whether the walk may go on to `destination`, the end of the links that
// lead here (or the directory of a new file): each leads to what its
// controllers own, and no directory on the way was one a controller may
// not search.
bool Walker::Pays(const Arrival& arrival, const struct stat& destination,
                  bool newFile) {
  if (!Owns(arrival.owed, destination, newFile)) return false;
  if (arrival.endsLink && deferred_) {
    result_.stop = std::move(deferred_);
    deferred_.reset();
    return false;
  }
  return true;
}

bool Walker::Owns(const std::vector<Owed>& owed, const struct stat& destination,
                  bool newFile) {
  // The links' owners first: their own link is the plainest reason.
  std::vector<const Owed*> order;
  for (const bool own : {true, false}) {
    for (const Owed& debt : owed) {
      const bool ownLink = debt.who.kind == Controller::Kind::User &&
                           debt.who.id == debt.linkOwner;
      if (ownLink == own) order.push_back(&debt);
    }
  }
  for (const Owed* owedTo : order) {
    const Owed& debt = *owedTo;
    if (debt.who.kind == Controller::Kind::User &&
        destination.st_uid == debt.who.id) {
      continue;
    }
    const std::string what = newFile ? "a new file in a directory of " +
                                           OwnerWords(destination.st_uid)
                                     : "a " + KindWords(destination) + " of " +
                                           OwnerWords(destination.st_uid);
    const std::string thing = newFile ? "file" : KindWords(destination);
    const bool ownLink = debt.who.kind == Controller::Kind::User &&
                         debt.who.id == debt.linkOwner;
    const std::string names =
        debt.names > 1 ? " with " + std::to_string(debt.names) + " names" : "";
    return Refuse(
        debt.link,
        "is a link of " + OwnerWords(debt.linkOwner) + names + " to " + what +
            (ownLink ? "" : ", and " + OriginWords(debt.who)) + ": " +
            (ownLink ? "make the link yours (chown -h) or name the " + thing +
                           " itself"
             : debt.names > 1
                 ? "remove its other names, or keep it in a directory only "
                   "you may write"
                 : "name the " + thing +
                       " itself, or keep the link in a directory only you "
                       "may write"));
  }
  return true;
}

bool Walker::Step(const std::string& component, bool given, bool end,
                  std::string_view next, const Arrival& arrival) {
  const std::string name =
      given && dos_ && !asWritten_ ? Find(component) : component;
  const std::string at = Join(path_, name);
  if (given) spelled_ = Join(spelled_, name);
  FileHandle entry(
      ::openat(dir_.fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!entry.is_open() || ::fstat(entry.fd(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT && InOwnDescriptors()) {
      return Stop(EBADF, use_ == PathUse::Replace ? "writing" : "opening",
                  "/dev/fd/" + name);
    }
    if (error == ENOENT && end && use_ == PathUse::Replace) {
      return NewName(name, arrival);
    }
    std::string answer = SystemAnswer(error);
    if (error == ENOENT && listError_ != 0) {
      answer += "; " + AbsolutePath(path_) +
                " cannot be listed to look for it in another letter case: " +
                SystemAnswer(listError_);
    }
    if (error == ENOENT && given && dos_ && !asWritten_ &&
        LooksLikeShortName(component)) {
      answer += "; " + component +
                " looks like a DOS short name, which only the DOS side has: "
                "map the drive to a directory whose names below it are 8.3 "
                "(at most 8 characters, a dot and 3), or write the long name";
    }
    const char* step = !end                       ? "opening the directory"
                       : use_ == PathUse::Replace ? "creating"
                                                  : "opening";
    return Stop(error, step, at, std::move(answer));
  }
  if (given && end) result_.named = true;
  if (S_ISLNK(info.st_mode)) {
    return FollowLink(std::move(entry), info, name, end, next, arrival);
  }
  // "." and ".." are the kernel's own: nobody can have put them there.
  const bool dots = name == "." || name == "..";
  const Controllers controllers = dots ? controllers_ : StepControllers(info);
  if (end) return Finish(info, entry.fd(), name, controllers, arrival);
  if (!S_ISDIR(info.st_mode)) {
    return Stop(ENOTDIR, "opening the directory", Join(at, next));
  }
  if (!Pays(arrival, info, false)) return false;
  return Enter(std::move(entry), info, name, controllers);
}

bool Walker::Enter(FileHandle entry, const struct stat& info,
                   const std::string& name, const Controllers& controllers) {
  const std::string at = Join(path_, name);
  const Acl acl = controllers.empty() ? Acl{} : ReadAcl(entry.fd());
  for (const Controller& c : controllers.all()) {
    if (!Could(c, info, kSearch, memberships_, acl)) {
      Refuse(at, "is a directory of " + OwnerWords(info.st_uid) + " that " +
                     MayNot(c, "search") + ", and " + OriginWords(c) + ": " +
                     LetThem(c, "search") +
                     " (chmod), or keep what is below it in directories only "
                     "you may write");
      if (linkDepth_ == 0) return false;
      if (!deferred_) deferred_ = std::move(result_.stop);
      result_.stop.reset();
      break;
    }
  }
  dir_ = std::move(entry);
  dirInfo_ = info;
  path_ = at;
  controllers_ = controllers;
  return true;
}

bool Walker::FollowLink(FileHandle link, const struct stat& info,
                        const std::string& name, bool end,
                        std::string_view next, const Arrival& arrival) {
  const std::string at = Join(path_, name);
  // The kernel's rule under fs.protected_symlinks=1.
  if (IsOpenToAll(dirInfo_) && info.st_uid != self_ &&
      info.st_uid != dirInfo_.st_uid) {
    return Refuse(at, "is a link of " + OwnerWords(info.st_uid) + " in " +
                          AbsolutePath(path_) +
                          ", a sticky directory every user may write: make "
                          "the link yours (chown -h) or name the file itself");
  }
  if (InOwnDescriptors() && IsNumber(name)) {
    bool done = false;
    if (!OwnDescriptor(name, end, arrival, done)) return false;
    if (done) return true;
  }
  if (++links_ > kMaxLinks) return Stop(ELOOP, "following the links to", at);
  std::string text(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(link.fd(), "", text.data(), text.size());
    if (n < 0) return Stop(errno, "reading the link", at);
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      break;
    }
    text.resize(text.size() * 2);
  }
  if (text.empty()) return Stop(ENOENT, "following the link", at);
  // /proc's link to an open file that has no path, a pipe or a socket
  // ("pipe:[4711]"): its text names nothing to walk; the kernel opens the
  // file itself through it.
  struct statfs fs {};
  if (end && text.find('/') == std::string::npos &&
      text.find(':') != std::string::npos && ::fstatfs(dir_.fd(), &fs) == 0 &&
      fs.f_type == PROC_SUPER_MAGIC) {
    struct stat file {};
    if (::fstatat(dir_.fd(), name.c_str(), &file, 0) != 0) {
      return Stop(errno, "opening", at);
    }
    if (!Pays(arrival, file, false)) return false;
    if (use_ == PathUse::Replace) {
      result_.throughLink = true;
      result_.exists = true;
      result_.entry = std::make_shared<const struct stat>(file);
      result_.name = name;
      return true;
    }
    return OpenToRead(name, file, controllers_, 0);
  }
  // The link's destination must be its controllers' own.  A link of the
  // runner's or root's is the sysop's, wherever it stands: it owes nothing
  // and adds no one, but those who chose the steps before it still judge
  // every step after it.  Not so its second name, which anyone who may
  // write its directory could have given any link of root's there.
  Arrival debts{arrival.owed, true};
  const bool sysops = info.st_uid == self_ || info.st_uid == 0;
  const nlink_t names =
      sysops && info.st_nlink > 1 &&
              !DirectoryWriters(dir_.fd(), dirInfo_, path_).empty()
          ? info.st_nlink
          : 1;
  if (!sysops || names > 1) {
    Controllers controllers;
    controllers.Add({Controller::Kind::User, info.st_uid,
                     Controller::Origin::LinkOwner, at});
    controllers.Add(StepControllers(info));
    for (const Controller& c : controllers.all()) {
      debts.owed.push_back({c, at, info.st_uid, names});
    }
    controllers_ = std::move(controllers);
  }
  if (text[0] == '/' && !Start(true)) return false;
  const std::vector<std::string> components = LinuxComponents(text);
  if (components.empty()) {
    // "/" itself.
    if (end) {
      return Finish(dirInfo_, dir_.fd(), ".", controllers_, debts);
    }
    return Pays(debts, dirInfo_, false);
  }
  ++linkDepth_;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    static const Arrival kNone;
    if (!Step(components[i], false, end && last,
              last ? next : std::string_view(components[i + 1]),
              last ? debts : kNone)) {
      return false;
    }
  }
  --linkDepth_;
  if (linkDepth_ == 0 && deferred_) {
    result_.stop = std::move(deferred_);
    deferred_.reset();
    return false;
  }
  return true;
}

// One of this process's descriptors, named through /proc/self/fd: the
// end of a path to be replaced is that descriptor, written as it stands;
// one to be read is opened through the link, as the kernel opens it.
bool Walker::OwnDescriptor(const std::string& name, bool end,
                           const Arrival& arrival, bool& done) {
  if (!end) return true;
  done = true;
  const std::string at = Join(path_, name);
  // The program opens every descriptor of its own close-on-exec: one that
  // is so (its terminal, the user file) is not one it was given, and the
  // name means none.
  const int flags = ::fcntl(std::atoi(name.c_str()), F_GETFD);
  if (flags >= 0 && (flags & FD_CLOEXEC) != 0) {
    return Stop(EBADF, use_ == PathUse::Replace ? "writing" : "opening",
                "/dev/fd/" + name);
  }
  struct stat file {};
  if (::fstatat(dir_.fd(), name.c_str(), &file, 0) != 0) {
    return Stop(errno, "opening", at);
  }
  if (!Pays(arrival, file, false)) return false;
  if (use_ == PathUse::Replace) {
    result_.descriptor = std::atoi(name.c_str());
    result_.exists = true;
    result_.entry = std::make_shared<const struct stat>(file);
    result_.name = name;
    return true;
  }
  return OpenToRead(name, file, controllers_, 0);
}

bool Walker::NewName(const std::string& name, const Arrival& arrival) {
  if (!Pays(arrival, dirInfo_, true)) return false;
  // A new file is made only where each controller could make it.
  const Acl acl = controllers_.empty() ? Acl{} : ReadAcl(dir_.fd());
  for (const Controller& c : controllers_.all()) {
    if (!Could(c, dirInfo_, kWrite | kSearch, memberships_, acl)) {
      return Refuse(Join(path_, name),
                    "is a new file in a directory of " +
                        OwnerWords(dirInfo_.st_uid) + " that " +
                        MayNot(c, "write") + ", and " + OriginWords(c) + ": " +
                        LetThem(c, "write") +
                        " (chown or chmod), or keep the path to it where only "
                        "you may change it");
    }
  }
  result_.name = name;
  return true;
}

bool Walker::Finish(struct stat info, int entryFd, const std::string& name,
                    const Controllers& controllers, const Arrival& arrival) {
  const std::string at = Join(path_, name);
  if (!Pays(arrival, info, false)) return false;
  if (use_ != PathUse::Replace) {
    return OpenToRead(name, info, controllers, O_NOFOLLOW);
  }
  // The kernel's fs.protected_regular rule: in a sticky directory everyone
  // may write, a file another user put at the name is not ours to write.
  if (IsOpenToAll(dirInfo_) && info.st_uid != self_ &&
      info.st_uid != dirInfo_.st_uid) {
    return Refuse(at, "is a " + KindWords(info) + " of " +
                          OwnerWords(info.st_uid) + " in " +
                          AbsolutePath(path_) +
                          ", a sticky directory every user may write, where "
                          "only its owner may replace it: remove it or name "
                          "another file");
  }
  // Replacing the file is no more than each controller could do alone:
  // write the file itself, or put a new one at its name.
  Acl fileAcl;
  Acl dirAcl;
  if (!controllers.empty()) {
    fileAcl = ReadAcl(entryFd);
    dirAcl = ReadAcl(dir_.fd());
  }
  for (const Controller& c : controllers.all()) {
    if (!Could(c, info, kWrite, memberships_, fileAcl) &&
        !Could(c, dirInfo_, kWrite | kSearch, memberships_, dirAcl)) {
      return Refuse(at, "is a " + KindWords(info) + " of " +
                            OwnerWords(info.st_uid) + " that " +
                            MayNot(c, "write") + ", nor its directory, and " +
                            OriginWords(c) + ": " + LetThem(c, "write") +
                            " or its directory (chown or chmod), or keep the "
                            "path to it where only you may change it");
    }
  }
  result_.exists = true;
  result_.entry = std::make_shared<const struct stat>(info);
  result_.name = name;
  result_.stickyKeepsEntry = IsSticky(dirInfo_) && info.st_uid != self_ &&
                             dirInfo_.st_uid != self_ &&
                             !MayOverrideStickyBit();
  // Whether the bytes may go over the file where it stands, should they
  // have to: where another user may have put a link to any file, not even
  // one that user could write.
  if (!S_ISDIR(info.st_mode) && info.st_nlink > 1) {
    const Controllers writers = DirectoryWriters(dir_.fd(), dirInfo_, path_);
    if (!writers.empty()) {
      Failure refused;
      refused.error = EINVAL;
      refused.refused = true;
      refused.path = at;
      refused.answer = "has " + std::to_string(info.st_nlink) + " names, and " +
                       OriginWords(writers.all().front()) +
                       ", who could have linked any file there; a file with "
                       "other names is written where it stands, so it is "
                       "not written: remove its other names, or keep it in "
                       "a directory only you may write";
      result_.notInPlace = std::move(refused);
      return true;
    }
  }
  for (const Controller& c : controllers.all()) {
    if (!Could(c, info, kWrite, memberships_, fileAcl)) {
      Failure refused;
      refused.error = EINVAL;
      refused.refused = true;
      refused.path = at;
      refused.answer =
          "is a file of " + OwnerWords(info.st_uid) + " that " +
          MayNot(c, "write") + ", and " + OriginWords(c) +
          ", so it is not written where it stands: " + LetThem(c, "write") +
          " (chown or chmod), or keep it in a directory only you "
          "may write";
      result_.notInPlace = std::move(refused);
      break;
    }
  }
  return true;
}

// Judges the entry `info` for reading and opens it, checking that the file
// opened is the entry judged: a node that saves the file by rename may
// swap it in between, and the new one is judged again.  `flags` adds
// O_NOFOLLOW but for /proc's links, which only the kernel can follow.
bool Walker::OpenToRead(const std::string& name, struct stat& info,
                        const Controllers& controllers, int flags) {
  const std::string at = Join(path_, name);
  // Whether each controller could read the entry alone, by its mode bits
  // and its ACL `acl`; a refusal says who could not.
  const auto mayRead = [&](const Acl& acl) {
    for (const Controller& c : controllers.all()) {
      if (!Could(c, info, kRead, memberships_, acl)) {
        return Refuse(at, "is a " + KindWords(info) + " of " +
                              OwnerWords(info.st_uid) + " that " +
                              MayNot(c, "read") + ", and " + OriginWords(c) +
                              ": " + LetThem(c, "read") +
                              " (chown or chmod), or keep it in a directory "
                              "only you may write");
      }
    }
    return true;
  };
  for (int attempt = 1;; ++attempt) {
    if (use_ == PathUse::Look) {
      Acl acl;
      if (!controllers.empty()) {
        const FileHandle entry(
            ::openat(dir_.fd(), name.c_str(), O_PATH | O_CLOEXEC | flags));
        if (entry.is_open()) acl = ReadAcl(entry.fd());
      }
      if (!mayRead(acl)) return false;
      break;
    }
    if (!mayRead({})) return false;
    int fd;
    do {
      // Not blocking while opening: a named pipe without a writer would
      // otherwise hold the open for ever.
      fd = ::openat(dir_.fd(), name.c_str(),
                    O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ELOOP && flags != 0) errno = EAGAIN;
    if (fd < 0) return Stop(errno, "opening", at);
    FileHandle file(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return Stop(errno, "opening", at);
    if (SameInode(opened, info)) {
      // The ACL of the very file opened: nothing can be swapped in between.
      if (!controllers.empty() && !mayRead(ReadAcl(fd))) return false;
      Controllers authors = controllers;
      authors.Add(Writers(fd, opened, at, true));
      result_.authors = std::make_shared<const PathAuthors>(std::move(authors));
      result_.file = std::move(file);
      info = opened;
      break;
    }
    if (attempt == kOpenTries) {
      return Stop(EAGAIN, "opening", at,
                  "it was replaced by another file each time it was opened");
    }
    info = opened;
  }
  result_.exists = true;
  result_.entry = std::make_shared<const struct stat>(info);
  result_.name = name;
  return true;
}

WalkedPath Walker::Run(std::string_view path) {
  bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> components;
  // How many of the components are a mapped drive's directory.
  std::size_t driveSteps = 0;
  if (dos_) {
    std::optional<DosComponents> split = SplitDosPath(path, drives_);
    if (!split) {
      Stop(ENOENT, "creating", "", WhyNoLinuxName(path));
      return std::move(result_);
    }
    absolute = split->absolute;
    components = LinuxComponents(split->driveDirectory);
    driveSteps = components.size();
    components.insert(components.end(), split->components.begin(),
                      split->components.end());
  } else {
    if (path.find('\0') != path.npos) {
      Stop(ENOENT, "creating", "", "the name holds a NUL byte");
      return std::move(result_);
    }
    components = LinuxComponents(path);
  }
  // A relative path that another user chose starts where the runner
  // stands, which that user may not reach: the way there counts too.
  std::vector<std::string> before;
  if (!absolute && !controllers_.empty()) {
    const std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0),
                                                       &::free);
    if (cwd && cwd.get()[0] == '/') before = LinuxComponents(cwd.get());
  }
  if (!Start(absolute || !before.empty())) return std::move(result_);
  for (std::size_t i = 0; i < before.size(); ++i) {
    static const Arrival kNone;
    const bool last = i + 1 == before.size();
    if (!Step(before[i], false, false,
              last ? (components.empty() ? std::string_view(".")
                                         : std::string_view(components[0]))
                   : std::string_view(before[i + 1]),
              kNone)) {
      return std::move(result_);
    }
  }
  spelled_ = absolute ? path_ : "";
  if (components.empty()) {
    // "/" and "" name directories, if anything: no file can take their
    // place.
    if (use_ == PathUse::Replace) {
      Stop(EISDIR, "creating", absolute ? "/" : ".");
    } else if (!absolute) {
      Stop(ENOENT, "opening", ".");
    } else {
      result_.named = true;
      Finish(dirInfo_, dir_.fd(), ".", controllers_, {});
    }
  } else {
    static const Arrival kNone;
    for (std::size_t i = 0; i < components.size(); ++i) {
      const bool end = i + 1 == components.size();
      asWritten_ = i < driveSteps;
      if (!Step(components[i], true, end,
                end ? std::string_view() : std::string_view(components[i + 1]),
                kNone)) {
        break;
      }
    }
  }
  result_.spelled = spelled_;
  result_.path = Join(path_, result_.name);
  // A descriptor goes by the name every process has for its own.
  if (result_.descriptor == STDOUT_FILENO) result_.path = "/dev/stdout";
  if (result_.descriptor > STDOUT_FILENO) {
    result_.path = "/dev/fd/" + std::to_string(result_.descriptor);
  }
  if (result_.name == "." && absolute && components.empty()) {
    result_.path = "/";
  }
  if (result_.ended()) result_.directory = std::move(dir_);
  return std::move(result_);
}

}  // namespace

std::string StopWords(const Failure& stop) {
  if (stop.path.empty()) return FailureAnswer(stop);
  return AbsolutePath(stop.path) + (stop.refused ? " " : ": ") +
         FailureAnswer(stop);
}

std::string StopAnswer(const WalkedPath& walked) {
  const Failure& stop = *walked.stop;
  if (!stop.refused && !stop.path.empty() &&
      AbsolutePath(stop.path) == AbsolutePath(walked.spelled)) {
    return FailureAnswer(stop);
  }
  return StopWords(stop);
}

WalkedPath WalkPath(std::string_view path, PathSyntax syntax, PathUse use,
                    const std::shared_ptr<const PathAuthors>& writtenBy,
                    const DosDrives& drives) {
  return Walker(syntax, use, writtenBy.get(), drives).Run(path);
}

WalkedPath WalkToOutput(std::string_view path) {
  if (path != "-") return WalkPath(path, PathSyntax::Linux, PathUse::Replace);
  WalkedPath output;
  output.path = "/dev/stdout";
  output.spelled = output.path;
  output.named = true;
  struct stat file {};
  if (::fstat(STDOUT_FILENO, &file) != 0) {
    output.stop =
        Failure{.error = errno, .step = "writing", .path = output.path};
    return output;
  }
  output.descriptor = STDOUT_FILENO;
  output.exists = true;
  output.entry = std::make_shared<const struct stat>(file);
  return output;
}

std::string AbsolutePath(std::string_view path) {
  if (path.starts_with('/')) return std::string(path);
  const std::unique_ptr<char, decltype(&::free)> cwd(::getcwd(nullptr, 0),
                                                     &::free);
  if (!cwd) return std::string(path);
  if (path.empty() || path == ".") return cwd.get();
  return Join(cwd.get(), path);
}
