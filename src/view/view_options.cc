#include "view/view_options.h"

#include <optional>
#include <string_view>

namespace {

std::optional<ViewMode> ModeOption(std::string_view argument) {
  if (argument == "--ansi") return ViewMode::kAnsi;
  if (argument == "--text") return ViewMode::kText;
  if (argument == "--html") return ViewMode::kHtml;
  if (argument == "--png") return ViewMode::kPng;
  return std::nullopt;
}

ParsedViewCommandLine Wrong(std::string error) {
  return {ViewOptions{}, std::move(error)};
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
    } else if (const auto mode = ModeOption(argument)) {
      if (modeGiven && *mode != options.mode) {
        return Wrong("choose one of --ansi, --text, --html and --png");
      }
      options.mode = *mode;
      modeGiven = true;
    } else if (argument == "-o" || argument == "--output" ||
               argument.starts_with("--output=") ||
               (argument.starts_with("-o") && argument.size() > 2)) {
      std::string file;
      if (argument == "-o" || argument == "--output") {
        if (i + 1 >= arguments.size()) {
          return Wrong("option " + argument + " needs a file name");
        }
        file = arguments[++i];
      } else {
        file = argument.substr(argument.starts_with("--") ? 9 : 2);
      }
      if (file.empty()) return Wrong("the output file name is empty");
      if (outputGiven) return Wrong("only one output file, please");
      options.output = file;
      outputGiven = true;
    } else {
      return Wrong("unknown option " + argument);
    }
  }
  if (files.empty()) return Wrong("no display file given");
  if (files.size() > 1) return Wrong("one display file at a time, please");
  if (files[0].empty()) return Wrong("the display file name is empty");
  options.displayFile = files[0];
  return {options, ""};
}
