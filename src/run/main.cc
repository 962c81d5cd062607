#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "config/runtime_failure.h"
#include "console/program_name.h"
#include "console/run_end.h"
#include "console/terminal_console.h"
#include "console/tty.h"
#include "run/driver.h"

namespace {

// The help after its first line, which names the program and its version.
constexpr std::string_view kHelpBody =
    "\n"
    "Syntax: VANDRELL <CFG File>\n"
    "Ex.  VANDRELL VANDRELL.CFG\n"
    "\n"
    "Reads the BBS user file named by the configuration file, keeps the\n"
    "top 15 users by calls, messages, files and megabytes up and down, and\n"
    "writes a two-page TriBBS bulletin.  While it runs, SPACE writes the\n"
    "bulletin from the users read so far and ESC abandons the run.\n"
    "\n"
    "Exit codes: 0 bulletin written; 1 bad command line or user file locked;\n"
    "2 user file or bulletin unusable; 3 configuration file not found;\n"
    "4 configuration file unreadable; 6 bad colour code; 255 aborted;\n"
    "100 a read failed; 101 the bulletin could not be written (disk full);\n"
    "any other: the system's error number of an unexpected failure.\n";

std::string VersionLine() { return "Vandrell " + std::string(kVersion); }

// A failure to write here (a closed pipe, a full disk) changes nothing:
// the exit code tells what the run did.
void PrintToStdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Memory ran out (a huge exclusion list under a limit on the address
// space).  What the run held has been given back on the way here, so the
// notice can still be shown; the exit code is the run's end either way.
int EndOutOfMemory(Console& console) {
  try {
    ReportRuntimeFailure(
        console, FailedIo::kReading, ENOMEM,
        std::string("no memory left for the run: ") + std::strerror(ENOMEM));
  } catch (const RunEnd& end) {
    return end.exitCode;
  } catch (const std::bad_alloc&) {
  }
  return RuntimeFailureCode(FailedIo::kReading, ENOMEM);
}

}  // namespace

int main(int argc, char** argv) {
  // Writes past the file-size limit or into a closed pipe fail and are
  // reported like any failed write, instead of killing the process.
  IgnoreWriteSignals();
  // The terminal's character set (and that of standard output) decides how
  // the glyphs go out; nothing else here depends on the locale.
  std::setlocale(LC_CTYPE, "");
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (arguments.size() == 1) {
    if (arguments[0] == "--help" || arguments[0] == "-h") {
      PrintToStdout(VersionLine() + " - top-15 bulletin maker for TriBBS\n" +
                    std::string(kHelpBody));
      return 0;
    }
    if (arguments[0] == "--version") {
      PrintToStdout(VersionLine() + "\n");
      return 0;
    }
  }

  int exitCode = kExitBulletinWritten;
  bool notice = false;
  TerminalConsole console;
  try {
    RunVandrell(console, arguments);
  } catch (const RunEnd& end) {
    exitCode = end.exitCode;
    notice = end.notice;
  } catch (const std::bad_alloc&) {
    exitCode = EndOutOfMemory(console);
  } catch (...) {
    console.Restore();
    throw;
  }
  console.Restore();
  // Without a terminal (or in the background) a failed run shows its
  // final screen on standard output, so that cron's mail tells the sysop
  // what went wrong; so does a run whose screen ends with a notice.  A
  // plain success prints nothing.
  if (!console.ShownOnTerminal() &&
      (exitCode != kExitBulletinWritten || notice)) {
    PrintToStdout(console.ScreenText());
  }
  return exitCode;
}
