#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/program_name.h"
#include "console/run_end.h"
#include "console/terminal_console.h"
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
    "any other: the number of an unexpected I/O failure.\n";

std::string VersionLine() { return "Vandrell " + std::string(kVersion); }

void PrintToStdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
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
  TerminalConsole console;
  try {
    RunVandrell(console, arguments);
  } catch (const RunEnd& end) {
    exitCode = end.exitCode;
  } catch (...) {
    console.Restore();
    throw;
  }
  console.Restore();
  // Without a terminal a failed run shows its final screen on standard
  // output, so that cron's mail tells the sysop what went wrong.  A
  // successful run prints nothing.
  if (!console.HasTerminal() && exitCode != kExitBulletinWritten) {
    PrintToStdout(console.screen().Text());
  }
  return exitCode;
}
