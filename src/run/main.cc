#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/config_check.h"
#include "config/exit_code_table.h"
#include "config/fatal_error.h"
#include "config/runtime_failure.h"
#include "console/program_name.h"
#include "console/run_end.h"
#include "console/terminal_console.h"
#include "console/tty.h"
#include "platform/failure.h"
#include "platform/standard_error.h"
#include "platform/standard_output.h"
#include "run/command_line.h"
#include "run/driver.h"

namespace {

constexpr std::string_view kProgram = "vandrell";

// The help between its first line and the options.
constexpr std::string_view kHelpSyntax =
    "\n"
    "Usage: vandrell [OPTION]... CONFIG\n"
    "Ex.    vandrell /home/bbs/vandrell.cfg\n"
    "\n"
    "Reads the BBS user file named by the configuration file CONFIG (\".CFG\"\n"
    "is added to the name when no file of that name exists), keeps the top 15\n"
    "users by calls, messages, files and megabytes up and down, and writes a\n"
    "two-page TriBBS bulletin.  While it runs, SPACE writes the bulletin from\n"
    "the users read so far and ESC abandons the run.\n"
    "\n"
    "Options:\n";

// The exit codes, from the program's table.
std::string ExitCodesHelp() {
  std::string help = "\nExit codes:\n";
  for (const ExitCodeMeaning& exit : ExitCodes()) {
    if (exit.use == ExitUse::Kept) continue;
    std::string code = std::to_string(exit.code);
    help += "  " + code + std::string(7 - code.size(), ' ');
    help += std::string(exit.meaning) + "\n";
  }
  help += "  other  the system's error number of an unexpected failure\n";
  return help;
}

std::string VersionLine() { return "Vandrell " + std::string(kVersion); }

// A failure to write here (a closed pipe, a full disk) changes nothing:
// the exit code tells what the run did.  Nothing is allocated: this
// serves when memory has run out too.
void PrintToStdout(std::string_view text) { WriteStandardOutputLines(text); }

// The help, the version and --check's account are all such a run gives:
// one that standard output did not take (a full disk, a closed descriptor)
// has failed, and says so.  A reader that stopped reading (`| head`) chose
// to, and the code stands.
int PrintedOrFailed(std::string_view text, int code) {
  const Failure failure = WriteStandardOutputLines(text);
  if (failure.error == 0 || failure.error == EPIPE) return code;
  WriteStandardErrorLine(kProgram, ErrorLevel::Error,
                         FailureWords(failure, "standard output"));
  return RuntimeFailureCode(FailedIo::Writing, failure.error);
}

// The notice of a run that ran out of memory, as ReportRuntimeFailure
// words it, for when not even that notice can be made.
constexpr std::string_view kOutOfMemoryLine =
    "Runtime error 12: no memory left for the run: Cannot allocate memory.\n";

// Memory ran out (a huge exclusion list under a limit on the address
// space).  What the run held has been given back on the way here, so the
// notice can usually still be shown (`shown` says whether it was); the
// exit code is the run's end either way.
RunEnd EndOutOfMemory(Console& console, bool& shown) {
  try {
    ReportRuntimeFailure(
        console, FailedIo::Reading, ENOMEM,
        std::string("no memory left for the run: ") + SystemAnswer(ENOMEM));
  } catch (RunEnd& end) {
    shown = true;
    return std::move(end);
  } catch (const std::bad_alloc&) {
  }
  return RunEnd{RuntimeFailureCode(FailedIo::Reading, ENOMEM)};
}

int Main(int argc, char** argv);

}  // namespace

// Every allocation up to the exit may fail: the run's end stands, and a
// shortage that left nothing to show says so in the fixed line.
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    PrintToStdout(kOutOfMemoryLine);
    return RuntimeFailureCode(FailedIo::Reading, ENOMEM);
  }
}

namespace {

int Main(int argc, char** argv) {
  // Writes past the file-size limit or into a closed pipe fail and are
  // reported like any failed write, instead of killing the process.
  IgnoreWriteSignals();
  const CommandLine line = ParseCommandLine(
      std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (!line.error.empty()) {
    WriteStandardErrorLine(kProgram, ErrorLevel::Error, line.error);
    WriteStandardErrorLine(kProgram, ErrorLevel::Error,
                           "Try 'vandrell --help'.");
    return FatalExitCode(FatalError::BadCommandLine);
  }
  if (line.help) {
    return PrintedOrFailed(
        VersionLine() + " - top-15 bulletin maker for TriBBS\n" +
            std::string(kHelpSyntax) + OptionsHelp() + ExitCodesHelp(),
        0);
  }
  if (line.version) return PrintedOrFailed(VersionLine() + "\n", 0);
  if (line.check) {
    std::string account;
    const int code =
        CheckConfiguration(line.operands, LocaleGlyphs::ForLocale(), account,
                           line.json, line.drives);
    return PrintedOrFailed(account, code);
  }

  RunEnd end{kExitBulletinWritten};
  std::vector<std::string> warnings;
  bool oomShown = true;
  TerminalConsole console;
  try {
    RunVandrell(console, line.operands, warnings, line.json, line.drives);
  } catch (RunEnd& thrown) {
    end = std::move(thrown);
  } catch (const std::bad_alloc&) {
    oomShown = false;
    end = EndOutOfMemory(console, oomShown);
  } catch (...) {
    console.Restore();
    throw;
  }
  console.Restore();
  // Without a terminal (or in the background) a failed run shows its
  // final screen on standard output, so that cron's mail tells the sysop
  // what went wrong; so does a run whose screen ends with a notice.  A
  // plain success prints nothing.
  if (!console.EndedOnTerminal() &&
      (end.exitCode != kExitBulletinWritten || end.notice)) {
    try {
      PrintToStdout(console.ScreenText());
    } catch (const std::bad_alloc&) {
      // The run's end stands; a shortage is still told in a line.
      oomShown = end.exitCode != RuntimeFailureCode(FailedIo::Reading, ENOMEM);
    }
  }
  if (!oomShown) PrintToStdout(kOutOfMemoryLine);
  // The configuration's warnings and the real reason come last, below the
  // screen, on a terminal too.
  for (const std::string& warning : warnings) {
    WriteStandardErrorLine(kProgram, ErrorLevel::Warning, warning);
  }
  if (!end.reason.empty()) {
    try {
      WriteStandardErrorLine(
          kProgram, end.notice ? ErrorLevel::Warning : ErrorLevel::Error,
          end.reason);
    } catch (const std::bad_alloc&) {
      // No memory for the line: the screen and the exit code have told it.
    }
  }
  return end.exitCode;
}

}  // namespace
