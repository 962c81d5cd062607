#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/replace_plan.h"

namespace {

// A new file is readable by the BBS whatever user it runs as; the umask
// still has its say.
constexpr mode_t kNewFileMode = 0644;

ReplaceResult CannotCreate(int error, const std::string& file) {
  return ReplaceFailure(ReplaceOutcome::CannotCreate, {error, "creating"},
                        file);
}

// The failure of a walk that stopped, as a replacement's.
ReplaceResult Stopped(const Failure& stop) {
  return ReplaceFailure(ReplaceOutcome::CannotCreate, stop, stop.path);
}

// Only a directory that refuses us new names is a reason to write an old
// file where it stands.
bool Refused(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// The bytes go over the old file where it stands, unless the walk to it
// said they must not.
void GoInPlace(ReplacePlan& plan) {
  plan.way = ReplacePlan::Way::InPlace;
  if (plan.target.notInPlace) plan.failure = Stopped(*plan.target.notInPlace);
}

// What making the new file came to: the file, or the way the plan takes
// where it could not be made.
void TakeNewFile(ReplacePlan& plan, Given<TemporaryFile> made) {
  const WalkedPath& target = plan.target;
  if (made.error == 0) {
    plan.way = ReplacePlan::Way::Renamed;
    plan.newFile = std::move(made.value);
    return;
  }
  // Any failure but a refusal (no free inodes, the quota, too many open
  // files) leaves the old file alone.
  const int error = made.error;
  if (Refused(error)) plan.directoryRefuses = made;
  if (Refused(error) && target.exists) {
    GoInPlace(plan);
  } else if (Refused(error) || error == ENOENT || error == ENOTDIR) {
    plan.failure = CannotCreate(error, target.path);
  } else {
    plan.failure =
        ReplaceFailure(ReplaceOutcome::WriteFailed, made, target.path);
  }
}

bool SameStatus(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino &&
         a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
         a.st_gid == b.st_gid && a.st_nlink == b.st_nlink;
}

}  // namespace

ReplacePlan PlanReplacement(WalkedPath target) {
  ReplacePlan plan;
  plan.target = std::move(target);
  const WalkedPath& t = plan.target;
  if (!t.ended()) {
    plan.failure = Stopped(*t.stop);
    return plan;
  }
  const std::string& path = t.path;
  if (t.descriptor >= 0) {
    const int flags = ::fcntl(t.descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
      plan.failure =
          ReplaceFailure(ReplaceOutcome::CannotCreate,
                         {flags < 0 ? errno : EBADF, "writing"}, path);
    }
    plan.way = ReplacePlan::Way::Descriptor;
    return plan;
  }
  struct stat directory {};
  if (::fstat(t.directory.fd(), &directory) == 0) {
    plan.directory = std::make_shared<const struct stat>(directory);
  }
  if (t.exists) {
    const struct stat& info = *t.entry;
    if (S_ISDIR(info.st_mode)) {
      plan.failure = CannotCreate(EISDIR, path);
      return plan;
    }
    // A file without any write permission is read-only, also to root, who
    // could otherwise open it for writing.
    if ((info.st_mode & 0222) == 0) {
      plan.failure = CannotCreate(EACCES, path);
      return plan;
    }
    if (::faccessat(t.directory.fd(), t.name.c_str(), W_OK, AT_EACCESS) != 0) {
      plan.failure = CannotCreate(errno, path);
      return plan;
    }
    plan.stickyKeepsEntry = t.stickyKeepsEntry;
    if (!S_ISREG(info.st_mode) || info.st_nlink > 1 || t.stickyKeepsEntry) {
      GoInPlace(plan);
      if (!plan.replaceable()) return plan;
      // Whether the directory would take a new file, to tell of it.
      const Given<TemporaryFile> probe =
          TemporaryFile::Create(t.directory.fd(), t.name, kNewFileMode, true);
      if (Refused(probe.error)) plan.directoryRefuses = probe;
      return plan;
    }
  }
  TakeNewFile(plan, TemporaryFile::Create(t.directory.fd(), t.name,
                                          kNewFileMode, true));
  return plan;
}

void MakeNamedNewFile(ReplacePlan& plan) {
  plan.newFile = TemporaryFile();
  TakeNewFile(
      plan, TemporaryFile::Create(plan.target.directory.fd(), plan.target.name,
                                  kNewFileMode, false));
}

bool ReplacePlan::StillHolds() const {
  if (!replaceable() || way == Way::Descriptor || target.throughLink) {
    return true;
  }
  struct stat now {};
  if (!directory || ::fstat(target.directory.fd(), &now) != 0 ||
      now.st_mode != directory->st_mode || now.st_uid != directory->st_uid ||
      now.st_gid != directory->st_gid) {
    return false;
  }
  const int found = ::fstatat(target.directory.fd(), target.name.c_str(), &now,
                              AT_SYMLINK_NOFOLLOW);
  if (!target.exists) return found != 0 && errno == ENOENT;
  return found == 0 && SameStatus(now, *target.entry);
}
