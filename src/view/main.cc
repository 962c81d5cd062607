// vandrell-view: shows a TriBBS display file as the BBS's callers, a
// terminal, a mail reader or the web see it.
#include <cerrno>
#include <clocale>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/exit_codes.h"
#include "console/locale_glyphs.h"
#include "console/program_name.h"
#include "console/tty.h"
#include "platform/failure.h"
#include "platform/path_walk.h"
#include "platform/replace_file.h"
#include "platform/same_entry.h"
#include "platform/standard_error.h"
#include "platform/standard_output.h"
#include "platform/whole_file.h"
#include "view/display.h"
#include "view/html_render.h"
#include "view/terminal_pager.h"
#include "view/view_modes.h"
#include "view/view_options.h"

namespace {

// --help: the usage, the modes from their table, the other options.
std::string Help() {
  return "Usage: vandrell-view [" + ModeChoice() +
         "] [--title TEXT]\n"
         "                     [-o FILE] DISPLAY-FILE\n"
         "Shows a TriBBS display file (such as the TOP15.BBS bulletin that\n"
         "vandrell writes) as the BBS's callers see it.\n"
         "\n" +
         ModeHelp() +
         HelpLines("--title TEXT",
                   "the web page's title (default: the file's name)") +
         HelpLines("-o FILE",
                   "write to FILE (replaced whole, never half-written)\n"
                   "instead of standard output") +
         HelpLines("--help", "show this help") +
         HelpLines("--version", "show the version") +
         "\n"
         "Publishing the bulletin on the web after the nightly run:\n"
         "  vandrell cfg && vandrell-view --html -o /var/www/top15.html "
         "TOP15.BBS\n"
         "\n"
         "Exit status: 0 shown; 1 wrong command line; 2 a file that cannot be\n"
         "read or written; 130 interrupted.\n";
}

constexpr std::string_view kProgram = "vandrell-view";

int Fail(int code, const std::string& what) {
  WriteStandardErrorLine(kProgram, ErrorLevel::Error, what);
  return code;
}

int FailedStandardOutput(const Failure& failure) {
  return Fail(kViewFileFailed, FailureWords(failure, "standard output"));
}

// Writes `bytes` to standard output, or to -o's file in place of the old
// one; never over the display file `input` itself, whatever the name.
int Deliver(const ViewOptions& options, const WalkedPath& input,
            const std::string& bytes) {
  if (options.output.empty()) {
    const Failure written = WriteStandardOutput(bytes);
    return written.error == 0 ? 0 : FailedStandardOutput(written);
  }
  WalkedPath output = WalkToOutput(options.output);
  if (IsFileAt(output, input)) {
    return Fail(kViewFileFailed,
                "writing " + output.path + ": it is the display " + "file " +
                    options.displayFile + ", which it cannot replace");
  }
  const ReplaceResult result = ReplaceFile(std::move(output), bytes);
  if (result.outcome == ReplaceOutcome::Replaced) return 0;
  const std::string failed = FailureWords(result, result.path);
  if (result.outcome == ReplaceOutcome::ReplacedNotFlushed) {
    // The new file is what every reader sees: the run did its work, and
    // warns of what may still undo it, as vandrell does for its bulletin.
    WriteStandardErrorLine(kProgram, ErrorLevel::Warning,
                           failed + "; " + options.output +
                               " is in place, but a crash before the disk "
                               "catches up may bring the old one back");
    return 0;
  }
  return Fail(kViewFileFailed, failed);
}

// Pages the display on this terminal when both standard input and
// standard output are the terminal, and says whether it did.
bool TryPagingOnTerminal(const ViewOptions& options, const Display& display,
                         const LocaleGlyphs& glyphs, int& exitCode) {
  if (!options.output.empty() || !StandardInputIsATerminal() ||
      !StandardOutputIsATerminal()) {
    return false;
  }
  // Not there for a job in the background, which must not read keys.
  std::unique_ptr<Tty> tty = Tty::Open();
  if (!tty) return false;
  CatchStopSignals();
  CatchJobSignals();
  const PagerEnd end = PageOnTerminal(display, glyphs, *tty);
  tty->Restore();
  ReleaseJobSignals();
  ReleaseStopSignals();
  exitCode = end == PagerEnd::Interrupted ? kViewInterrupted : 0;
  return true;
}

int View(const ViewOptions& options) {
  const std::string& path = options.displayFile;
  WalkedPath input = WalkPath(path, PathSyntax::Linux, PathUse::Read);
  const WholeFile file = ReadWholeFile(input, kMaxDisplayBytes);
  if (file.end == FileRead::NotOpened) {
    return Fail(kViewFileFailed, path + ": " + FailureAnswer(file));
  }
  if (file.end == FileRead::ReadFailed && file.error == EFBIG) {
    return Fail(kViewFileFailed,
                path + ": larger than " +
                    std::to_string(kMaxDisplayBytes / (1024 * 1024)) +
                    " MiB, which no display file is");
  }
  if (file.end != FileRead::Whole) {
    return Fail(kViewFileFailed,
                "reading " + path + ": " + FailureAnswer(file));
  }
  const Display display = ReadDisplay(file.bytes);

  const ViewModeEntry& mode = *options.mode;
  const LocaleGlyphs glyphs = LocaleGlyphs::ForLocale();
  if (mode.terminal == TerminalUse::Paged) {
    int exitCode = 0;
    if (TryPagingOnTerminal(options, display, glyphs, exitCode))
      return exitCode;
  }
  if (mode.terminal == TerminalUse::Refused && options.output.empty() &&
      StandardOutputIsATerminal()) {
    return Fail(
        kViewWrongCommandLine,
        std::string(mode.what) + " is not for the terminal: give -o FILE");
  }
  const std::string title =
      options.title ? *options.title : TitleFromPath(path);
  if (options.output.empty() && mode.stream != nullptr) {
    Failure written;
    mode.stream(display, {glyphs, title}, [&written](std::string_view bytes) {
      written = WriteStandardOutput(bytes);
      return written.error == 0;
    });
    return written.error == 0 ? 0 : FailedStandardOutput(written);
  }
  const Rendered rendered = mode.render(display, {glyphs, title});
  if (!rendered.error.empty()) {
    return Fail(kViewFileFailed, path + ": " + rendered.error);
  }
  return Deliver(options, input, rendered.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past `ulimit -f` fails with EFBIG and is reported, rather than
  // the signal killing the program with a half-made temporary file.  A
  // reader that goes away (`| head`) still ends it quietly, as any filter.
  IgnoreFileSizeSignal();
  // The terminal's character set decides how the glyphs go out.
  std::setlocale(LC_CTYPE, "");
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0),
                                           argv + argc);
  const ParsedViewCommandLine parsed = ParseViewCommandLine(arguments);
  if (!parsed.error.empty()) {
    WriteStandardErrorLine(kProgram, ErrorLevel::Error, parsed.error);
    return Fail(kViewWrongCommandLine, "Try 'vandrell-view --help' for more.");
  }
  // The help and the version are all such a run gives: a standard output
  // that does not take them (a full disk) is a failure.
  if (parsed.options.help || parsed.options.version) {
    const Failure written = WriteStandardOutput(
        parsed.options.help ? Help()
                            : "vandrell-view " + std::string(kVersion) + "\n");
    return written.error == 0 ? 0 : FailedStandardOutput(written);
  }
  return View(parsed.options);
}
