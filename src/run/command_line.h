#ifndef VANDRELL_RUN_COMMAND_LINE_H_
#define VANDRELL_RUN_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"

/// What the command line asks for.  Options come first; the first argument
/// that is not one (or every argument after "--") begins the operands,
/// which a run wants to be exactly one, the configuration file's name.
struct CommandLine {
  bool help = false;
  bool version = false;
  /// --check: say what a run would do, and do none of it.
  bool check = false;
  /// --json FILE: where the boards' JSON goes besides the bulletin.
  std::optional<std::string> json;
  /// --drive C=DIR, once for each drive: the DOS drives the configuration
  /// file's paths may name, each an absolute path.
  DosDrives drives;
  std::vector<std::string> operands;
  /// What is wrong with the options ("unknown option '--hlep'"), else
  /// empty; nothing after the wrong one has been looked at.
  std::string error;
};

/// One option of the program.  An option that takes an argument names it
/// in `argument` ("FILE") and has its value put in `value`, or handed to
/// `take` (which says what is wrong with it, else nothing), either as the
/// next argument or after "=" in the same one; any other option is a flag
/// and sets `flag`.
struct CommandLineOption {
  std::string_view name{};       // "--help"
  std::string_view shortName{};  // "-h", or empty
  std::string_view argument{};   // empty for a flag
  std::string_view help{};       // one line for --help
  bool CommandLine::*flag = nullptr;
  std::optional<std::string> CommandLine::*value = nullptr;
  std::string (*take)(CommandLine&, std::string_view) = nullptr;
};

/// Every option, in the order --help lists them.
const std::vector<CommandLineOption>& CommandLineOptions();

/// Reads the arguments (without the program's name).  Any argument that
/// begins with "-" before the operands is an option, and one not in the
/// table is an error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

/// The options' part of --help: one line for each, its names (and its
/// argument) in a column of their own.
std::string OptionsHelp();

#endif  // VANDRELL_RUN_COMMAND_LINE_H_
