/*
 * Makes one temporary directory per process on the first ScratchDir call; WriteScratchFile goes
 * through that same call, so callers need no set-up step.
 */
#include "fuzz/scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void RemoveScratchDir() {
  // With an error_code a failed removal doesn't throw; an exception leaving an exit handler would
  // terminate the process.
  std::error_code ignored;
  std::filesystem::remove_all(ScratchDir(), ignored);
}

std::string MakeScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
      "/vandrell-fuzz-XXXXXX";
  // mkdtemp replaces the six X's in place, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return std::filesystem::absolute(pattern).string();
}

}  // namespace

const std::string& ScratchDir() {
  static const std::string dir = MakeScratchDir();
  // Registered once the path exists, so the clean-up runs before the path
  // itself is destroyed at exit.
  static const bool cleanUp = std::atexit(RemoveScratchDir) == 0;
  (void)cleanUp;
  return dir;
}

std::string WriteScratchFile(std::string_view name, std::string_view bytes) {
  const std::string path = ScratchDir() + "/" + std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test below also catches a write that fails this late.
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
  return path;
}
