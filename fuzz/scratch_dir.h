#ifndef VANDRELL_FUZZ_SCRATCH_DIR_H_
#define VANDRELL_FUZZ_SCRATCH_DIR_H_

#include <string>
#include <string_view>

/// A private directory under $TMPDIR (or /tmp) for one fuzzing process,
/// made on first use and removed with its files when the process exits.
/// Its path is absolute, so the fuzzer's own relative paths keep working.
const std::string& ScratchDir();

/// Writes `bytes` to `name` in the scratch directory, replacing it, and
/// returns the file's path.  Aborts when the file cannot be written: a
/// fuzzer that cannot set up its input has nothing to report.
std::string WriteScratchFile(std::string_view name, std::string_view bytes);

#endif  // VANDRELL_FUZZ_SCRATCH_DIR_H_
