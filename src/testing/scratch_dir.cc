#include "testing/scratch_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// $TMPDIR as an absolute path, so that a test which changes its working
// directory still finds its files; /tmp when it is unset or empty.
std::string TemporaryRoot() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp == nullptr || *tmp == '\0') return "/tmp";
  std::error_code error;
  const fs::path absolute = fs::absolute(tmp, error);
  return error ? std::string(tmp) : absolute.string();
}

// Lets the owner into and change every directory of the tree at `dir`, so
// that a tree a test made read-only can be removed without root.  Links
// are not followed.
void MakeRemovable(const fs::path& dir) {
  std::error_code error;
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, error);
  for (fs::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    if (it->symlink_status(error).type() == fs::file_type::directory) {
      MakeRemovable(it->path());
    }
  }
}

// Removes the tree at `path`, a second time after MakeRemovable when the
// first try is refused.
std::error_code RemoveTree(const fs::path& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (error) {
    MakeRemovable(path);
    error.clear();
    fs::remove_all(path, error);
  }
  return error;
}

}  // namespace

ScratchDir::ScratchDir(std::string_view label, mode_t mode,
                       std::string_view parent) {
  std::string pattern =
      (parent.empty() ? TemporaryRoot() : std::string(parent)) + "/vandrell-" +
      std::string(label) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot make the scratch directory " + pattern);
  }
  path_ = pattern;
  // mkdtemp gives 0700 whatever the umask; another mode is set outright.
  if (mode != 0700 && ::chmod(path_.c_str(), mode) != 0) {
    const int error = errno;
    RemoveTree(path_);
    throw std::system_error(error, std::generic_category(),
                            "cannot set the mode of " + pattern);
  }
}

ScratchDir::~ScratchDir() {
  const std::error_code error = RemoveTree(path_);
  if (error) {
    ADD_FAILURE() << "cannot remove " << path_ << ": " << error.message();
  }
}

std::string ScratchDir::Path(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

std::string ScratchDir::Write(std::string_view name, std::string_view bytes,
                              mode_t mode) const {
  const std::string path = Path(name);
  std::error_code error;
  fs::create_directories(fs::path(path).parent_path(), error);
  WriteFile(path, bytes, mode);
  return path;
}

std::string ScratchDir::Read(std::string_view name) const {
  return ReadFile(Path(name));
}

void ScratchDir::Clear() const {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(path_)) {
    entries.push_back(entry.path());
  }
  for (const fs::path& entry : entries) {
    const std::error_code error = RemoveTree(entry);
    ASSERT_FALSE(error) << "cannot remove " << entry << ": " << error.message();
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, std::string_view bytes, mode_t mode) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  ASSERT_FALSE(out.fail()) << "cannot write " << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0)
      << "cannot set the mode of " << path << ": " << std::strerror(errno);
}

std::vector<std::string> EntriesOf(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}
