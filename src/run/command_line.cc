/*
 * Turns the program's arguments into a CommandLine and writes the help text, both from a single
 * table of options. The parser looks each name up in that table, and the entry decides what
 * happens next: a flag is set, a string is stored, or a function such as TakeDrive reads the
 * value. Parsing stops at the first mistake and reports it in the error field, so a caller has to
 * check that before it uses the rest.
 */
#include "run/command_line.h"

#include "platform/path_walk.h"

namespace {

constexpr std::string_view kEndOfOptions = "--";

// Where the option names end and their help begins in OptionsHelp.
constexpr std::size_t kHelpColumn = 16;

// The pointer stays good after the return, because the table is a static that is never changed.
// The test for an empty short name keeps an empty name from matching an option that has none.
const CommandLineOption* FindOption(std::string_view name) {
  for (const CommandLineOption& option : CommandLineOptions()) {
    if (name == option.name ||
        (!option.shortName.empty() && name == option.shortName)) {
      return &option;
    }
  }
  return nullptr;
}

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// "C=/home/bbs/dos": drive C is that directory.
std::string TakeDrive(CommandLine& line, std::string_view value) {
  // The "=" has to be the second character, which also rules out an empty value; a size of 2 is
  // "C=" with no directory after it.
  const std::size_t equals = value.find('=');
  const char letter = value.empty() ? '\0' : value[0];
  if (equals != 1 ||
      !((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')) ||
      value.size() == 2) {
    return "option '--drive' wants a drive letter and a directory, as in "
           "--drive C=/home/bbs/dos, not " +
           Quoted(value);
  }
  // Drives are kept in upper case, so "c=/a" after "C=/b" counts as the same drive given twice.
  const char drive =
      letter >= 'a' ? static_cast<char>(letter - 'a' + 'A') : letter;
  if (line.drives.directories.contains(drive)) {
    return std::string("drive ") + drive + ": is given twice with '--drive'";
  }
  const std::string_view directory = value.substr(2);
  if (!directory.starts_with('/')) line.drives.fromWorkingDirectory = true;
  line.drives.directories[drive] = AbsolutePath(directory);
  return {};
}

}  // namespace

const std::vector<CommandLineOption>& CommandLineOptions() {
  // An entry needs one of flag, take or value: the parser tests the first two and then uses value
  // unchecked.
  static const std::vector<CommandLineOption> options = {
      {.name = "--help",
       .shortName = "-h",
       .help = "show this help and exit",
       .flag = &CommandLine::help},
      {.name = "--version",
       .help = "show the version and exit",
       .flag = &CommandLine::version},
      {.name = "--check",
       .help = "say what a run would do, and do nothing",
       .flag = &CommandLine::check},
      {.name = "--json",
       .argument = "FILE",
       .help = "write the boards as JSON to FILE too, with the bulletin",
       .value = &CommandLine::json},
      {.name = "--drive",
       .argument = "C=DIR",
       .help = "DOS drive C: is the directory DIR (once for each drive)",
       .take = &TakeDrive},
  };
  return options;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  // The configuration's paths from the root are on drive C, as DOS has
  // them, once C is mapped.
  line.drives.rootOnDriveC = true;
  std::size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // This has to come before the lookup, which would report "--" as an unknown option.
    if (argument == kEndOfOptions) {
      ++i;
      break;
    }
    if (!argument.starts_with('-')) break;
    // A long option may carry its argument after "=".
    const std::size_t equals =
        argument.starts_with("--") ? argument.find('=') : argument.npos;
    const std::string_view name = argument.substr(0, equals);
    const CommandLineOption* option = FindOption(name);
    if (option == nullptr) {
      line.error = "unknown option " + Quoted(argument);
      return line;
    }
    if (option->flag != nullptr) {
      if (equals != argument.npos) {
        line.error = "option " + Quoted(name) + " takes no argument";
        return line;
      }
      line.*option->flag = true;
      continue;
    }
    std::string value;
    if (equals != argument.npos) {
      value = std::string(argument.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken as it stands, even if it begins with '-', and the loop then
      // skips it.
      value = arguments[++i];
    }
    // An empty value names no file or drive: "" would be taken for the
    // directory vandrell runs in.
    if (value.empty()) {
      line.error = "option " + Quoted(name) + " needs an argument, " +
                   std::string(option->argument);
      return line;
    }
    if (option->take != nullptr) {
      line.error = option->take(line, value);
      if (!line.error.empty()) return line;
    } else {
      line.*option->value = std::move(value);
    }
  }
  // Everything from the first operand on is kept, options included: "--check a --json" leaves "a"
  // and "--json".
  line.operands.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i),
                       arguments.end());
  return line;
}

std::string OptionsHelp() {
  std::string help;
  for (const CommandLineOption& option : CommandLineOptions()) {
    std::string names = "  ";
    if (!option.shortName.empty()) {
      names += std::string(option.shortName) + ", ";
    }
    names += option.name;
    // At least two spaces must fit before the help: "  --json FILE" is 13 long and gets 3, while "
    // --drive C=DIR" is 15 and breaks the line.
    if (!option.argument.empty()) names += " " + std::string(option.argument);
    // A long name gets the help on a line of its own.
    names += names.size() + 2 <= kHelpColumn
                 ? std::string(kHelpColumn - names.size(), ' ')
                 : "\n" + std::string(kHelpColumn, ' ');
    help += names + std::string(option.help) + "\n";
  }
  // "--" is not in the table, so its line is added by hand; the 4 is the length of "  --".
  help += "  --" + std::string(kHelpColumn - 4, ' ') +
          "end of the options: a name beginning with '-' follows\n";
  return help;
}
