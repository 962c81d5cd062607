/*
 * Reads the arguments once from left to right into ViewOptions and stops at the first mistake.
 * What depends on the whole line, such as whether the title suits the mode and whether there is
 * exactly one file, is checked after the loop, since options and file may come in any order. A
 * request for help or the version returns from inside the loop and so skips those checks.
 */
#include "view/view_options.h"

#include <optional>
#include <string_view>

#include "view/html_render.h"

namespace {

// The options beside an error are fresh defaults, not what was read so far, so callers must look
// at the error first.
ParsedViewCommandLine Wrong(std::string error) {
  return {ViewOptions{}, std::move(error)};
}

// The modes' options as a sentence: "--ansi, --text, --html and --png".
std::string ModeList(bool titledOnly) {
  std::vector<std::string_view> flags;
  for (const ViewModeEntry& mode : ViewModes()) {
    if (!titledOnly || mode.titled) flags.push_back(mode.flag);
  }
  std::string list;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    // The last option is joined with "and", the others with commas; a single one, as --html is for
    // titles, stands alone.
    if (i > 0) list += i + 1 == flags.size() ? " and " : ", ";
    list += flags[i];
  }
  return list;
}

// Whether an argument is an option that takes a value, and the value if
// the argument holds it too.
struct OptionMatch {
  bool matched = false;
  // Empty optional and empty string differ: "--output" has no value yet, while "--output=" has an
  // empty one.
  std::optional<std::string> value;
};

// Matches `argument` against option `name` ("--title": "--title VALUE" or
// "--title=VALUE") and its short form `shortName` if not empty ("-o":
// "-o VALUE" or "-oVALUE").
OptionMatch MatchOption(std::string_view argument, std::string_view name,
                        std::string_view shortName) {
  if (argument == name || (!shortName.empty() && argument == shortName)) {
    return {true, std::nullopt};
  }
  // The equals sign must follow the name directly, so "--titles" does not pass for --title.
  if (argument.starts_with(name) && argument.size() > name.size() &&
      argument[name.size()] == '=') {
    return {true, std::string(argument.substr(name.size() + 1))};
  }
  // Every string starts with an empty one, so without the first test an option lacking a short
  // form would match any argument. All that follows the short form is the value: "-o=a" names the
  // file "=a".
  if (!shortName.empty() && argument.starts_with(shortName)) {
    return {true, std::string(argument.substr(shortName.size()))};
  }
  return {};
}

// The value of a matched option: its own, or the next argument, which `i`
// then moves to; nothing when there is no next argument.
std::optional<std::string> TakeValue(OptionMatch match,
                                     const std::vector<std::string>& arguments,
                                     std::size_t& i) {
  if (match.value) return std::move(match.value);
  if (i + 1 >= arguments.size()) return std::nullopt;
  // The next argument is taken whatever it looks like, so "-o --html" writes to a file called
  // "--html". Moving the caller's index keeps the loop from reading it again as an option.
  return arguments[++i];
}

}  // namespace

ParsedViewCommandLine ParseViewCommandLine(
    const std::vector<std::string>& arguments) {
  ViewOptions options;
  bool modeGiven = false;
  bool outputGiven = false;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-" counts as a file name, and so does an empty argument, which is turned down after
    // the loop.
    if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
      files.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
      return {options, ""};
    } else if (argument == "--version") {
      options.version = true;
      return {options, ""};
    } else if (const ViewModeEntry* mode = FindViewMode(argument)) {
      // Comparing pointers is enough, as both point into the one table. Giving the same mode twice
      // is allowed.
      if (modeGiven && mode != options.mode) {
        return Wrong("choose one of " + ModeList(false));
      }
      options.mode = mode;
      modeGiven = true;
    } else if (OptionMatch outputOption =
                   MatchOption(argument, "--output", "-o");
               outputOption.matched) {
      const std::optional<std::string> file =
          TakeValue(std::move(outputOption), arguments, i);
      // The reference still names the option as typed, "-o" or "--output", even if the index has
      // moved on.
      if (!file) return Wrong("option " + argument + " needs a file name");
      if (file->empty()) return Wrong("the output file name is empty");
      if (outputGiven) return Wrong("only one output file, please");
      options.output = *file;
      outputGiven = true;
    } else if (OptionMatch titleOption = MatchOption(argument, "--title", "");
               titleOption.matched) {
      std::optional<std::string> title =
          TakeValue(std::move(titleOption), arguments, i);
      if (!title) return Wrong("option --title needs a text");
      // The optional itself records that a title was given, so even an empty first title makes a
      // second one an error.
      if (options.title) return Wrong("only one title, please");
      if (!IsUtf8Text(*title)) return Wrong("the title is not UTF-8 text");
      options.title = std::move(*title);
    } else {
      return Wrong("unknown option " + argument);
    }
  }
  // Checked only now because the mode may follow the title, as in "--title Top --html". With no
  // mode given, the default --ansi takes no title and this fails.
  if (options.title && !options.mode->titled) {
    return Wrong("--title is for " + ModeList(true));
  }
  if (files.empty()) return Wrong("no display file given");
  if (files.size() > 1) return Wrong("one display file at a time, please");
  if (files[0].empty()) return Wrong("the display file name is empty");
  options.displayFile = files[0];
  return {options, ""};
}
