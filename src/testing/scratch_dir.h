#ifndef VANDRELL_TESTING_SCRATCH_DIR_H_
#define VANDRELL_TESTING_SCRATCH_DIR_H_

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

/// A fresh directory of one test's own, made on construction as
/// "vandrell-<label>-XXXXXX" below the system's temporary directory
/// ($TMPDIR when set, else /tmp), and removed with everything in it on
/// destruction, read-only subdirectories included.  Its path is absolute,
/// so a test may change into it.  A directory that cannot be made fails
/// the current test fatally; one that cannot be removed fails it too.
///
///   ScratchDir dir_{"users"};
///   const std::string config = dir_.Write("vandrell.cfg", lines);
///
/// A test that needs its own parent names it (kEveryonesTmp): one whose
/// child gives up root needs a directory every user may reach, and one
/// whose expected screen rows hold the path needs it short.
class ScratchDir {
 public:
  /// Makes the directory with `mode` (0700 keeps it to this user) below
  /// `parent`, or below the system's temporary directory when empty.
  explicit ScratchDir(std::string_view label = "test", mode_t mode = 0700,
                      std::string_view parent = {});
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// The directory's absolute path, without a trailing slash.
  const std::string& path() const { return path_; }
  /// The path of `name` (which may hold slashes) inside the directory.
  std::string Path(std::string_view name) const;
  /// Writes `bytes` to `name`, making the directories above it, and gives
  /// the file `mode`; returns the file's path.  Fails the current test
  /// fatally when the file cannot be written.
  std::string Write(std::string_view name, std::string_view bytes,
                    mode_t mode = 0644) const;
  /// The bytes of `name`, or "" when it cannot be read.
  std::string Read(std::string_view name) const;
  /// Removes everything inside the directory and keeps the directory
  /// itself, for a test that runs several cases from an empty one.
  void Clear() const;

 private:
  std::string path_;
};

/// A parent for scratch directories that every user may reach and whose
/// name is short, whatever $TMPDIR says.
inline constexpr std::string_view kEveryonesTmp = "/tmp";

/// The bytes of the file at `path`, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

/// Creates or replaces the file at `path` with `bytes` and gives it `mode`.
/// Fails the current test fatally when the file cannot be written.
void WriteFile(const std::string& path, std::string_view bytes,
               mode_t mode = 0644);

/// The names in the directory `dir`, hidden ones included, sorted by byte.
std::vector<std::string> EntriesOf(const std::string& dir);

#endif  // VANDRELL_TESTING_SCRATCH_DIR_H_
